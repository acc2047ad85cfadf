#pragma once
#include <windows.h>

#include <cstdint>

// The handle can be used: the system knows it.
bool IsValidHandle(HANDLE handle);

// A valid thread handle whose thread has not ended.
bool ThreadIsRunning(HANDLE thread);

// The top (highest address) and the limit of the calling thread's stack, from its thread
// information block.
uintptr_t StackBase();
uintptr_t StackLimit();
