#pragma once
#include <windows.h>

#include <string>

// Windows of one plain colour on the display, for tests that read a screenshot back:
// screenshot_oracle.py expects the window in kKnownWindowColour and its child in
// kKnownChildColour.

inline const COLORREF kKnownWindowColour = RGB(0, 128, 255);
inline const COLORREF kKnownChildColour = RGB(255, 255, 0);

inline HWND CreateColouredWindow(const char* className, COLORREF colour, DWORD style, DWORD exStyle, RECT rect,
                                 HWND parent) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hbrBackground = CreateSolidBrush(colour);
  windowClass.lpszClassName = className;
  RegisterClassA(&windowClass);
  return CreateWindowExA(exStyle, className, "", style, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Lets Wine paint the windows and hand their pixels to the X server.
inline void LetWindowsPaint() {
  for (int pass = 0; pass < 30; ++pass) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(10);
  }
}

// "left top right bottom" relative to the origin, as screenshot_oracle.py reads it.
inline std::string RectText(RECT rect, POINT origin) {
  return std::to_string(rect.left - origin.x) + " " + std::to_string(rect.top - origin.y) + " " +
         std::to_string(rect.right - origin.x) + " " + std::to_string(rect.bottom - origin.y);
}
