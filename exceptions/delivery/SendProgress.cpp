/*
 * Drives the send-progress dialog from the delivering code, using window messages sent to the
 * window that the dialog registers. The window handle and the inline flag are atomics: the dialog
 * writes them through SetSendProgressWindow, and every update reads them. Each update reads the
 * handle once and does nothing without one. When the dialog runs inline, the update pumps the
 * thread's messages before and after its SendMessageA. UploadProgress turns upload stages into
 * texts and bar positions.
 */
#include "delivery/SendProgress.h"

#include <commctrl.h>

#include <atomic>
#include <cmath>
#include <cstdio>

#include "capture/ComponentState.h"
#include "options/VeltrixModuleOptions.h"

TShowSendProgressProc ShowSendProgressProc = nullptr;

namespace {

constexpr int MessageTextIndex = 111;
constexpr int ConnectingText = 114, ConnectedText = 115, SendingText = 116;

std::atomic<HWND> progressWindow = nullptr;
std::atomic<bool> progressInline = false;

}  // namespace

void SetSendProgressWindow(HWND dialog, bool inlineInRaisingThread) {
  // The flag is stored before the window, so a reader that sees the new window also sees its flag.
  progressInline = inlineInRaisingThread;
  progressWindow = dialog;
}

HWND SendProgressWindow() { return progressWindow; }
bool SendProgressInline() { return progressInline; }

std::string DeliveryText(int index) {
  // The running module's options take priority; without them the default text is used.
  if (RunningModuleOptions) return RunningModuleOptions->GetExpandedText(static_cast<TCustomizedTextIndex>(index));
  return DefaultCustomizedText(static_cast<TCustomizedTextIndex>(index));
}

void PumpSendDialogMessages() {
  if (!progressWindow || !progressInline) return;
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    // A WM_QUIT taken from the queue is dropped rather than dispatched.
    if (message.message == WM_QUIT) continue;
    try {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    } catch (...) {
      // A failing window procedure must not stop the delivery.
    }
  }
}

void ShowSendProgress(bool modal) {
  if (ShowSendProgressProc) ShowSendProgressProc(modal);
}

void SetSendProgressText(const std::string& text) {
  // The handle is read once, so the check and the message use the same window even if the dialog
  // unregisters in between.
  const HWND dialog = progressWindow;
  if (!dialog) return;
  PumpSendDialogMessages();
  SendMessageA(GetDlgItem(dialog, SendProgressTextId), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  PumpSendDialogMessages();
}

void SetSendProgressRecipientText(const std::string& text, int current, int total) {
  char prefix[300];
  // The text is cut to 200 characters so that the prefix fits in 300 bytes. For example, text
  // "Message" with 2 and 5 gives "Message 2/5: ".
  std::snprintf(prefix, sizeof prefix, "%s %d/%d: ", DeliveryText(MessageTextIndex).substr(0, 200).c_str(), current, total);
  SetSendProgressText(prefix + text);
}

void SetSendProgressPosition(int percent) {
  const HWND dialog = progressWindow;
  if (!dialog) return;
  PumpSendDialogMessages();
  SendMessageA(GetDlgItem(dialog, SendProgressBarId), PBM_SETPOS, percent, 0);
  PumpSendDialogMessages();
}

void CloseSendProgressDialog() {
  const HWND dialog = progressWindow;
  if (!dialog) return;
  PumpSendDialogMessages();
  SendMessageA(dialog, SendProgressCloseMessage, 0, 0);
  PumpSendDialogMessages();
  // After this, updates find no window and do nothing until a dialog registers again.
  SetSendProgressWindow(nullptr);
}

void UploadProgress(int kind, int64_t total, int64_t done) {
  if (kind == 0) {
    SetSendProgressText(DeliveryText(ConnectingText));
    SetSendProgressPosition(0);
  } else if (kind == 1) {
    SetSendProgressText(DeliveryText(ConnectedText));
  } else {
    SetSendProgressText(DeliveryText(SendingText));
    // Nothing to send counts as all of it sent.
    SetSendProgressPosition(total > 0 ? static_cast<int>(std::lround(100.0 * static_cast<double>(done) / total)) : 100);
  }
}
