#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "capture/Dispatcher.h"
#include "rt/Thread.h"

// The window that shows a status line and a progress bar while the report is sent. The
// delivery talks to it only by messages (its own send-progress operations): WM_SETTEXT to
// control 100, PBM_SETPOS to control 101, WM_USER + 1234 to the dialog to close it.
constexpr int SendStatusControl = 100;
constexpr int SendProgressControl = 101;
constexpr UINT WM_CLOSE_SEND_PROGRESS = WM_USER + 1234;

// Zeroed at every start.
struct TSendProgressState {
  std::atomic<HWND> ProgressDialog = nullptr;
  int CurrentMessage = 0;  // the SMTP sender's "n/m" prefix
  int TotalMessages = 0;
  std::atomic<bool> ProgressDialogReady = false;
};
TSendProgressState& SendProgress();

// Shows the window before sending: on a TSendDialogThread, or modeless on the calling
// thread when the handling runs inline. Returns once the window is ready, or could not be
// shown, or after a few seconds at most. No window when the options do not ask for one.
void StartSendProgressDialog(bool keepInFront);
void ShowSendProgressDialog(bool keepInFront, unsigned showing);

class TSendDialogThread : public TThread, public TComponentThread {
 public:
  TSendDialogThread(bool keepInFront, unsigned showing) : KeepInFront(keepInFront), Showing(showing) {}
  uint8_t KeepInFront;
  unsigned Showing;  // the start it shows the window for

 protected:
  void Execute() override;
};
