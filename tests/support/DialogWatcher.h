#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

// Looks at this process's dialog windows (class "#32770", visible, with a caption: a
// message box has its texts once it has its caption) on a thread of its own, 20 times a
// second, until it is destroyed: for windows that another part of the program shows and
// the test must read or answer. Other programs' windows are passed over after one
// question: each question goes to the wineserver that every Wine program of the test run
// shares, and asking about all windows every few milliseconds slowed the others down.
class TDialogWatcher {
 public:
  using TLook = std::function<void(HWND dialog, const std::string& caption)>;

  explicit TDialogWatcher(TLook look) : look_(std::move(look)), thread_(CreateThread(nullptr, 0, Run, this, 0, nullptr)) {}
  ~TDialogWatcher() {
    stop_ = true;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  TDialogWatcher(const TDialogWatcher&) = delete;
  TDialogWatcher& operator=(const TDialogWatcher&) = delete;

  // The window's text, asked without hanging on a window that does not answer.
  static std::string Text(HWND window) {
    char text[4096] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                        &length);
    return text;
  }

  // Answers a message box with OK and waits until it had time to go.
  static void AnswerOk(HWND box) {
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    Sleep(200);
  }

 private:
  static DWORD WINAPI Run(void* self) {
    auto& watcher = *static_cast<TDialogWatcher*>(self);
    while (!watcher.stop_) {
      EnumWindows(Look, reinterpret_cast<LPARAM>(&watcher));
      Sleep(50);
    }
    return 0;
  }

  static BOOL CALLBACK Look(HWND window, LPARAM self) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId()) return TRUE;
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (!IsWindowVisible(window) || std::string(className) != "#32770") return TRUE;
    // Only once drawn: the component takes a dialog closed before its first paint for one
    // never shown, and shows its message again.
    if (GetUpdateRect(window, nullptr, FALSE)) return TRUE;
    if (const std::string caption = Text(window); !caption.empty()) reinterpret_cast<TDialogWatcher*>(self)->look_(window, caption);
    return TRUE;
  }

  TLook look_;
  std::atomic<bool> stop_ = false;
  HANDLE thread_;
};
