#pragma once
#include "rt/Exception.h"

// Failures of the code-hooking routines.
QUILLORY_EXCEPTION_CLASS(EHookError, Exception)
QUILLORY_EXCEPTION_CLASS(EProcNull, EHookError)
QUILLORY_EXCEPTION_CLASS(EHookingError, EHookError)
