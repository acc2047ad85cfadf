/*
 * Finds, counts and cancels this process's visible dialogs by caption, for tests that drive
 * dialogs from a second thread. Every search runs EnumWindows over the top-level windows with a
 * callback that gets a TSearch through the LPARAM: MatchDialog stops at the first match,
 * CountDialog counts all matches, and CancelDialog posts IDCANCEL to every dialog of this process.
 * FindDialog and WaitUntil poll in 20-unit steps, and FindDialog also waits until the dialog it
 * found answers messages and has painted. PressKeys, FocusOf and SaveWindowPicture act on input,
 * focus and the screen.
 */
#include "DialogTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

// Carries the caption to look for into the enumeration callbacks, and the result back out: Found
// is set by MatchDialog, Count by CountDialog.
struct TSearch {
  const std::string* Caption;
  HWND Found;
  int Count;
};

// "#32770" is the class of standard dialog windows. The process check keeps dialogs of other
// programs that share a caption from matching.
bool IsOwnDialog(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  return process == GetCurrentProcessId() && std::string(className) == "#32770";
}

bool IsShownDialog(HWND window, const std::string& caption) {
  char text[256] = {};
  // The caption is compared exactly; a window text longer than 255 characters is cut off and so
  // never matches.
  GetWindowTextA(window, text, sizeof text);
  return IsOwnDialog(window) && IsWindowVisible(window) && caption == text;
}

BOOL CALLBACK MatchDialog(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<TSearch*>(parameter);
  // Returning FALSE ends EnumWindows at the first match, so the first matching window in
  // enumeration order wins.
  if (!IsShownDialog(window, *search->Caption)) return TRUE;
  search->Found = window;
  return FALSE;
}

BOOL CALLBACK CountDialog(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<TSearch*>(parameter);
  if (IsShownDialog(window, *search->Caption)) ++search->Count;
  return TRUE;
}

BOOL CALLBACK CancelDialog(HWND window, LPARAM) {
  // Posted, not sent, so a dialog whose thread is busy does not block the caller. Hidden dialogs
  // of this process are cancelled too.
  if (IsOwnDialog(window)) PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

}  // namespace

HWND FindDialog(const std::string& caption, int timeoutMs) {
  // `waited` counts Sleep(20) steps only, so the real wait runs longer than timeoutMs by the time
  // the enumerations take. A timeout of 0 or less makes no attempt and returns nullptr.
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    TSearch search{&caption, nullptr, 0};
    EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
    if (search.Found) {
      // A dialog shows itself while it is still being set up; its thread answers a sent
      // message only once that is done and it waits for input. Driven only once drawn: a
      // dialog closed before its first paint counts as never shown, and its message comes
      // again in a box (a posted click goes before a pending paint on a loaded machine).
      DWORD_PTR answer = 0;
      // Returns only once the dialog's thread reads messages, which means its setup is done.
      SendMessageTimeoutA(search.Found, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &answer);
      // GetUpdateRect returns zero once no region is left to paint. Each of the two waits can take
      // the full timeoutMs, so FindDialog may take up to three times timeoutMs in total.
      WaitUntil([&] { return !GetUpdateRect(search.Found, nullptr, FALSE); }, timeoutMs);
      return search.Found;
    }
    Sleep(20);
  }
  return nullptr;
}

void CloseEveryDialog() { EnumWindows(CancelDialog, 0); }

// Checks once more after the last sleep, so a condition that became true during it still counts. A
// timeout of 0 checks exactly once.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (condition()) return true;
    Sleep(20);
  }
  return condition();
}

int CountDialogs(const std::string& caption) {
  TSearch search{&caption, nullptr, 0};
  EnumWindows(CountDialog, reinterpret_cast<LPARAM>(&search));
  return search.Count;
}

void PressKeys(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (WORD key : keys) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    inputs.push_back(input);
  }
  // Key-ups go in reverse order: {Ctrl, Shift, Tab} becomes Ctrl down, Shift down, Tab down, Tab
  // up, Shift up, Ctrl up. A single SendInput call keeps the sequence together.
  for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = *key;
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    inputs.push_back(input);
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // GetGUIThreadInfo is asked about the window's own thread, because the caller, a driver thread,
  // has no focus of its own to read.
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
  return info.hwndFocus;
}

void SaveWindowPicture(HWND window, const std::string& name) {
  // When the environment variable is unset or empty, nothing is drawn or saved.
  const char* folder = std::getenv("QUILLORY_SCREENSHOTS");
  if (!folder || !*folder) return;
  // Forces a full repaint, then waits, so the screen shows the window's current state before it is
  // copied from the screen DC.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  Sleep(300);
  RECT rect;
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  // A 24-bit top-level DIB with a positive height is stored bottom-up, the row order BMP files
  // use, so the bits can be written as they are.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  GdiFlush();
  // BMP rows are padded to a multiple of 4 bytes: a width of 101 gives 303 bytes, rounded up to
  // 304.
  const DWORD rowSize = (width * 3 + 3) & ~3u;
  // 0x4D42 is the BMP file signature. The pixel data starts right after the two headers, since a
  // 24-bit image has no palette.
  BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + rowSize * height),
                        0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
  const std::string path = std::string(folder) + "\\" + name + ".bmp";
  if (FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
    std::fwrite(bits, rowSize, height, out);
    std::fclose(out);
  }
  // The original bitmap is selected back before the DIB section is deleted; then the DCs are
  // freed.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}
