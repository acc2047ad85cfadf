#pragma once
#include <string>
#include <string_view>

// Run-time class description: a name and the parent's description, so that code can
// ask an object for its class name and test "is of class X or derived" by name.
struct ClassInfo {
  const char* Name;
  const ClassInfo* Parent;

  bool InheritsFrom(std::string_view className) const {
    for (const ClassInfo* c = this; c; c = c->Parent)
      if (className == c->Name) return true;
    return false;
  }
};

// Declares the class description of `Name`, whose parent class is `ParentName`, inside
// the class body of a class in the Exception hierarchy (or any class with `Class()`).
#define QUILLORY_CLASS_INFO(Name, ParentName)                                        \
 public:                                                                             \
  static const ClassInfo& StaticClass() {                                            \
    static const ClassInfo info{#Name, &ParentName::StaticClass()};                  \
    return info;                                                                     \
  }                                                                                  \
  const ClassInfo& Class() const override { return StaticClass(); }
