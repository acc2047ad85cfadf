#pragma once
#include <string>

#include "rt/StandardErrors.h"

// The system's text for the last error code ("Out of system resources" when there is no
// code or no text).
std::string GdiErrorText();

// Raises EOutOfResources with GdiErrorText(). Always inlined (like CheckGdiResult), so
// that the exception's address is the caller's, as if it had raised it itself.
[[noreturn]] __attribute__((always_inline)) inline void RaiseGdiError() { throw EOutOfResources(GdiErrorText()); }

// Returns a handle a graphics call returned; a null handle raises (RaiseGdiError).
template <class Handle>
__attribute__((always_inline)) inline Handle CheckGdiResult(Handle handle) {
  if (!handle) RaiseGdiError();
  return handle;
}
