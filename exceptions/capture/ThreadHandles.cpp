#include "capture/ThreadHandles.h"

#include <cstddef>

bool IsValidHandle(HANDLE handle) {
  DWORD flags;
  if (GetHandleInformation(handle, &flags)) return true;
  HANDLE duplicate;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return false;
  CloseHandle(duplicate);
  return true;
}

bool ThreadIsRunning(HANDLE thread) {
  DWORD exitCode;
  return IsValidHandle(thread) && GetExitCodeThread(thread, &exitCode) && exitCode == STILL_ACTIVE;
}

// Read straight from the thread information block (fs:4 and fs:8): going through
// NtCurrentTeb() makes GCC see a read of a zero-length array and warn.
uintptr_t StackBase() {
  uintptr_t base;
  asm volatile("movl %%fs:%c1, %0" : "=r"(base) : "i"(offsetof(NT_TIB, StackBase)));
  return base;
}

uintptr_t StackLimit() {
  uintptr_t limit;
  asm volatile("movl %%fs:%c1, %0" : "=r"(limit) : "i"(offsetof(NT_TIB, StackLimit)));
  return limit;
}
