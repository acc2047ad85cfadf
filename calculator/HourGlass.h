#pragma once
#include <windows.h>

// The hourglass for as long as a long task (a search, a long holiday file) runs on the
// main thread.
class THourGlass {
 public:
  THourGlass() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
  ~THourGlass() { SetCursor(previous_ ? previous_ : LoadCursorA(nullptr, IDC_ARROW)); }
  THourGlass(const THourGlass&) = delete;
  THourGlass& operator=(const THourGlass&) = delete;

 private:
  HCURSOR previous_;
};
