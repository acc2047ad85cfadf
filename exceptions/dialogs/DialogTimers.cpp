/*
 * Runs the dialogs' timers: the paint check, auto-close and keep-in-front. It also classifies
 * messages and notifications as user input. Auto-close counts seconds in AutoCloseCount and posts
 * WM_CLOSE once. ResetAutoCloseTimer, called on input, restarts the count and allows a new
 * request. Keep-in-front compares the foreground window against a snapshot of this process's
 * top-level windows, taken in SetAutoTopMost.
 */
#include "dialogs/DialogTimers.h"

#include <algorithm>
#include <vector>

#include "dialogs/DialogState.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/RemadeAfterExit.h"

namespace {

constexpr UINT_PTR kPaintCheckTimer = 1;
constexpr UINT_PTR kAutoCloseTimer = 2;
constexpr UINT_PTR kKeepInFrontTimer = 3;

std::vector<HWND> processWindows;
const TRemadeAfterExit processWindowsRemade(processWindows);
// Set once auto-close has asked the dialog to close; it asks again only after new input.
bool autoCloseAsked = false;

bool IsOwnProcessWindow(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId();
}

BOOL CALLBACK CollectProcessWindow(HWND window, LPARAM) {
  if (IsOwnProcessWindow(window)) processWindows.push_back(window);
  return TRUE;
}

// A box of the dialog (the refused e-mail address) disables it: the count waits for the
// user's answer, which the dialog then counts as input.
void CALLBACK AutoCloseTick(HWND window, UINT, UINT_PTR, DWORD) {
  if (autoCloseAsked || !IsWindowEnabled(window)) return;
  // With an auto-close time of 30, the 30th tick without a reset posts the close.
  if (++AutoCloseCount < DialogOptionsInForce().AutoCloseTime()) return;
  autoCloseAsked = true;
  PostMessageA(window, WM_CLOSE, 0, 0);
}

void CALLBACK KeepInFrontTick(HWND window, UINT, UINT_PTR, DWORD) {
  // With keep-on-top the window already stays above the others, so nothing is reclaimed.
  if (TopMostRequested) return;
  HWND foreground = GetForegroundWindow();
  if (!foreground || foreground == window || !IsOwnProcessWindow(foreground)) return;
  // Only windows in the snapshot give up the foreground. Windows this process opens later, such as
  // boxes shown by the dialog, keep it.
  if (std::find(processWindows.begin(), processWindows.end(), foreground) != processWindows.end())
    SetForegroundWindow(window);
}

}  // namespace

void SetAutoCloseTimer(HWND window) {
  ResetAutoCloseTimer();
  // No timer is set when the time is 0 or less, so AutoCloseTick never runs.
  if (DialogOptionsInForce().AutoCloseTime() > 0) SetTimer(window, kAutoCloseTimer, 1000, AutoCloseTick);
}

void UnsetAutoCloseTimer(HWND window) {
  KillTimer(window, kPaintCheckTimer);
  KillTimer(window, kAutoCloseTimer);
}

void ResetAutoCloseTimer() {
  AutoCloseCount = 0;
  autoCloseAsked = false;
}

void SetAutoTopMost(HWND window) {
  CurrentDialog = window;
  processWindows.clear();
  // The snapshot is taken once here; windows created later are never added.
  EnumWindows(CollectProcessWindow, 0);
  SetTimer(window, kKeepInFrontTimer, 10, KeepInFrontTick);
}

void UnsetAutoTopMost(HWND window) {
  KillTimer(window, kKeepInFrontTimer);
  // CurrentDialog is cleared only if it still names this window, so it is never wiped when another
  // dialog has taken it over.
  if (CurrentDialog == window) CurrentDialog = nullptr;
}

// With no callback, the tick arrives as WM_TIMER to the dialog procedure, which must pass it to
// CheckPainted.
void StartPaintCheck(HWND window) { SetTimer(window, kPaintCheckTimer, 1, nullptr); }

bool CheckPainted(HWND dialog, WPARAM timer) {
  if (timer != kPaintCheckTimer) return false;
  // The timer is killed first so the check runs only once.
  KillTimer(dialog, kPaintCheckTimer);
  if (!DialogPainted) {
    DialogKind = dkNone;
    EndDialog(dialog, 0);
  }
  return true;
}

bool IsUserNotification(const NMHDR& header) {
  switch (header.code) {
    // Both HDN_ENDTRACKA and HDN_ENDTRACKW are listed, since a header control can send either
    // form.
    case NM_CLICK: case NM_DBLCLK: case NM_RCLICK: case NM_RDBLCLK: case NM_RETURN: case LVN_ITEMACTIVATE:
    case LVN_KEYDOWN: case LVN_COLUMNCLICK: case TCN_SELCHANGE: case TCN_KEYDOWN: case HDN_ENDTRACKA:
    case HDN_ENDTRACKW:
      return true;
    default:
      return false;
  }
}

bool IsUserInputMessage(UINT message) {
  switch (message) {
    case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN: case WM_NCMBUTTONDBLCLK: case WM_KEYDOWN: case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: case WM_MOUSEWHEEL:
      return true;
    default:
      return false;
  }
}
