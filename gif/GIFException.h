#pragma once
#include <string>

#include "rt/StandardErrors.h"

// The codec's one exception class.
QUILLORY_EXCEPTION_CLASS(GIFException, EInvalidGraphic)

// Raises GIFException with the message.
[[noreturn]] void RaiseGIFError(const std::string& message);
