#pragma once

// Raises EOutOfResources with the system's text for the last error code ("Out of system
// resources" when there is no code or no text).
[[noreturn]] void RaiseGdiError();

// Returns a handle a graphics call returned; a null handle raises (RaiseGdiError).
template <class Handle>
Handle CheckGdiResult(Handle handle) {
  if (!handle) RaiseGdiError();
  return handle;
}
