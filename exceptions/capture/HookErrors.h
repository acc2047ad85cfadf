#pragma once
#include <string>

#include "rt/Exception.h"

// Failures of the code-hooking routines.
QUILLORY_EXCEPTION_CLASS(EHookError, Exception)
QUILLORY_EXCEPTION_CLASS(EProcNull, EHookError)
QUILLORY_EXCEPTION_CLASS(EHookingError, EHookError)
// A module in the address range that the Windows 95 family shares between processes
// cannot be hooked there. The NT family has no such range, so it is never raised here.
QUILLORY_EXCEPTION_CLASS(ESharedArea, EHookError)

inline std::string SharedAreaMessage(const std::string& moduleFileName) {
  return "Cannot hook the module \"" + moduleFileName + "\" located into the shared-area.";
}
