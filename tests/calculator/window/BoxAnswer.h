#pragma once
#include <windows.h>

#include <string>
#include <thread>

#include "support/ProcessWindow.h"

// Answers the next message box of this process with the caption by a button (or closes a
// window with that caption, for WM_CLOSE), from another thread as a user would, and keeps
// its text; a window that does not come within the wait gets no answer.
class TBoxAnswer {
 public:
  TBoxAnswer(const std::string& caption, WPARAM command, int waitMs = 5000)
      : thread_([this, caption, command, waitMs] {
          for (int waited = 0; waited < waitMs; waited += 20) {
            HWND box = FindOwnWindow(nullptr, caption.c_str());
            if (box && IsWindowVisible(box)) {
              EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text_));
              // A box may show before its text is in place.
              if (text_.empty() && waited + 20 < waitMs) {
                Sleep(20);
                continue;
              }
              answered_ = true;
              if (command == WM_CLOSE)
                PostMessageA(box, WM_CLOSE, 0, 0);
              else
                PostMessageA(box, WM_COMMAND, command, 0);
              return;
            }
            Sleep(20);
          }
        }) {}
  ~TBoxAnswer() { Wait(); }
  // The box's text; empty when none came.
  std::string Text() {
    Wait();
    return text_;
  }
  bool Answered() {
    Wait();
    return answered_;
  }

 private:
  static BOOL CALLBACK CollectText(HWND child, LPARAM data) {
    char name[32] = {}, text[512] = {};
    GetClassNameA(child, name, sizeof name);
    GetWindowTextA(child, text, sizeof text);
    if (std::string(name) == "Static" && text[0]) *reinterpret_cast<std::string*>(data) = text;
    return TRUE;
  }
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }
  std::string text_;
  bool answered_ = false;
  std::thread thread_;
};
