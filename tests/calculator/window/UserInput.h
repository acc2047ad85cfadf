#pragma once
#include <windows.h>

#include <initializer_list>
#include <iterator>
#include <string>

// Key presses and mouse clicks that go through the system's input queue, as a user's
// would, and what the program then has in focus.
inline void Key(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

// Presses the keys in order and lets them go in reverse order (Ctrl+Shift+Tab).
inline void Press(std::initializer_list<WORD> keys) {
  for (WORD key : keys) Key(key, false);
  for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) Key(*key, true);
  Sleep(150);
}

// Types letters and digits as their keys give them (letters come lowercase).
inline void Type(const std::string& letters) {
  for (char letter : letters) Press({static_cast<WORD>(letter)});  // VK_SPACE is ' '
}

inline void MouseButton(DWORD down, DWORD up) {
  INPUT input[2]{};
  input[0].type = input[1].type = INPUT_MOUSE;
  input[0].mi.dwFlags = down;
  input[1].mi.dwFlags = up;
  SendInput(2, input, sizeof input[0]);
  Sleep(150);
}

inline void MoveMouseTo(HWND window, int x, int y) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  SetCursorPos(point.x, point.y);
}

inline void ClickAt(HWND window, int x, int y) {
  MoveMouseTo(window, x, y);
  MouseButton(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
}

inline void RightClickAt(HWND window, int x, int y) {
  MoveMouseTo(window, x, y);
  MouseButton(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
}

inline HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
  return info.hwndFocus;
}

// The focus once it is the expected window, or after five seconds: a loaded machine may
// take longer than a settle to move it after a click or a new dialog.
inline HWND FocusOnceAt(HWND window, HWND expected) {
  for (int i = 0; i < 50 && FocusOf(window) != expected; ++i) Sleep(100);
  return FocusOf(window);
}

// Waits until the program has handled what came before.
inline void Settle(HWND window) {
  Sleep(100);
  SendMessageA(window, WM_NULL, 0, 0);
}

// Brings the window to the front and waits until its program has taken the activation, so
// that the keys pressed next reach it.
inline bool BringToFront(HWND window) {
  SetForegroundWindow(window);
  for (int i = 0; i < 1200 && GetForegroundWindow() != window; ++i) Sleep(50);
  Settle(window);
  return GetForegroundWindow() == window;
}
