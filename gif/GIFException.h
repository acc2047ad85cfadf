#pragma once
#include <string>

#include "rt/StandardErrors.h"

// The codec's one exception class.
QUILLORY_EXCEPTION_CLASS(GIFException, EInvalidGraphic)

// Raises GIFException with the message. Always inlined, so that the raise happens in the
// caller's code: the exception's address is the caller's, as if it had raised it itself.
[[noreturn]] __attribute__((always_inline)) inline void RaiseGIFError(const std::string& message) {
  throw GIFException(message);
}
