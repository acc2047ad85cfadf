#include "capture/ThreadHandles.h"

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

uintptr_t StackBase() { return reinterpret_cast<uintptr_t>(reinterpret_cast<NT_TIB*>(NtCurrentTeb())->StackBase); }

uintptr_t StackLimit() { return reinterpret_cast<uintptr_t>(reinterpret_cast<NT_TIB*>(NtCurrentTeb())->StackLimit); }
