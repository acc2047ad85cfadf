#pragma once
#include <typeinfo>

#include "rt/Exception.h"

struct _Unwind_Exception;

// A C++ exception in flight or being handled: the thrown object and its type. Both are
// null for an exception that another language raised.
struct TThrownObject {
  void* Object = nullptr;
  const std::type_info* Type = nullptr;

  // The object as the layer's root class, or null when it is not one.
  Exception* AsException() const;
  // The class name: the class description's for the root class's descendants, the
  // demangled C++ type name otherwise; empty when there is no object.
  std::string ClassName() const;
  // The message: Exception::Message or std::exception::what, empty otherwise.
  std::string Message() const;
};

// The object that an exception header (as the unwinder passes it) carries.
TThrownObject ThrownObjectOf(const _Unwind_Exception* header);

// The exception that the calling thread is handling now (innermost catch block, or
// the exception for which std::terminate was called); empty outside any handler.
TThrownObject CaughtObject();

// Whether the innermost catch block, now ending, ends the handling of its exception: a
// C++ exception that the block neither rethrew nor left by raising another one, and
// that no outer block is handling as well.
bool CatchEndsHandling();

// The root-class object of the exception being handled, or null.
Exception* ExceptObject();
