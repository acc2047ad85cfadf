#pragma once
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

// Drives the component's dialogs from a second thread, as a user would: it waits for the
// dialog window to show, then clicks and types through window messages.

// The first visible dialog window of this process whose caption is `caption`, once it is
// set up.
HWND FindDialog(const std::string& caption, int timeoutMs = 30000);

// Polls the condition until it holds or the time is over; returns whether it held.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// The number of visible dialog windows of this process whose caption is `caption`.
int CountDialogs(const std::string& caption);

// Presses the keys together, as the keyboard does: down in order, up in reverse order.
// The input goes to the window that has the focus.
void PressKeys(std::initializer_list<WORD> keys);

// The window that has the keyboard focus in the thread of `window`.
HWND FocusOf(HWND window);

// Closes every dialog of this process: a driver that lost its dialog must not leave the
// test waiting on a modal loop.
void CloseEveryDialog();

inline std::string WindowText(HWND window) {
  char text[4096] = {};
  SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

inline std::string ItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

inline void ClickButton(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// A left click at a point of the window's client area.
inline void ClickAt(HWND window, int x, int y, bool twice = false) {
  const LPARAM point = MAKELPARAM(x, y);
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, point);
  PostMessageA(window, WM_LBUTTONUP, 0, point);
  if (!twice) return;
  PostMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
  PostMessageA(window, WM_LBUTTONUP, 0, point);
}

// Runs the driver on its own thread while the calling thread shows a dialog. When the
// driver is done and the dialog still shows (the driver lost it on a loaded machine), the
// dialog is cancelled, so that a failing test never hangs.
class TDriver {
 public:
  explicit TDriver(std::function<void()> drive)
      : thread_([this, drive = std::move(drive)] {
          drive();
          while (!shown_) {
            Sleep(500);
            if (!shown_) CloseEveryDialog();
          }
        }) {}
  ~TDriver() {
    shown_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> shown_ = false;
  std::thread thread_;
};

// Saves the window as it is on the screen to a BMP file in QUILLORY_SCREENSHOTS, when
// that variable names a folder.
void SaveWindowPicture(HWND window, const std::string& name);
