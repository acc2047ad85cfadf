#pragma once
#include <exception>
#include <string>
#include <string_view>

#include "rt/ClassInfo.h"

// Root of every error the program raises. Carries a message and a class description
// that can be queried by name, like the exception classes of a language run-time.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message = {}) : message_(std::move(message)) {}
  ~Exception() override = default;

  const std::string& Message() const { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  const char* what() const noexcept override { return message_.c_str(); }

  static const ClassInfo& StaticClass() {
    static const ClassInfo info{"Exception", nullptr};
    return info;
  }
  virtual const ClassInfo& Class() const { return StaticClass(); }
  const char* ClassName() const { return Class().Name; }
  bool InheritsFrom(std::string_view className) const { return Class().InheritsFrom(className); }

 private:
  std::string message_;
};

// Declares an exception class that adds nothing but its name.
#define QUILLORY_EXCEPTION_CLASS(Name, ParentName) \
  class Name : public ParentName {                 \
   public:                                         \
    using ParentName::ParentName;                  \
    QUILLORY_CLASS_INFO(Name, ParentName)          \
  };
