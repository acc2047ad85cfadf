#pragma once
#include <cstdint>

// The start of the function whose unwind data covers a code address (0 when no unwind
// data covers it). Look up a return address at address - 1.
uintptr_t FunctionStartOf(uintptr_t codeAddress);
