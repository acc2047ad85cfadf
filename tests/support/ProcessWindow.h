#pragma once
#include <windows.h>

// A top-level window of one process with the class and caption (either may be null for
// any). Tests share one display: a box of another test's program must never be taken
// for, or answered as, one's own.
inline HWND FindProcessWindow(DWORD processId, const char* className, const char* caption) {
  for (HWND window = nullptr; (window = FindWindowExA(nullptr, window, className, caption)) != nullptr;) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId) return window;
  }
  return nullptr;
}

inline HWND FindOwnWindow(const char* className, const char* caption) {
  return FindProcessWindow(GetCurrentProcessId(), className, caption);
}
