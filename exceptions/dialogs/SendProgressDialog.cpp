#include "dialogs/SendProgressDialog.h"



#include "capture/InternalWarning.h"
#include "dialogs/DialogFonts.h"
#include "dialogs/DialogPainting.h"
#include "dialogs/DialogState.h"
#include "dialogs/DialogTimers.h"
#include "dialogs/DialogWindow.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/RemadeAfterExit.h"

namespace {

constexpr DWORD kReadyPollInterval = 50;
// The window may never get the keyboard focus (no window manager, another program in
// front): the starter stops waiting after this long.
constexpr DWORD kReadyWaitLimit = 5000;

HBITMAP sendBitmap = nullptr;
std::atomic<bool> showingEnded = false;

void InitDialog(HWND dialog, bool keepInFront) {
  PrepareDialogWindow(dialog, false);
  CreateDialogFonts(dialog);
  SendProgress().ProgressDialog = dialog;
  SendProgressDialogShowing = true;
  SetWindowTextA(dialog, DialogText(110).c_str());
  SetItemTextAndFont(dialog, SendStatusControl, "...", DialogFonts().Message);
  sendBitmap = LoadBitmapA(DialogResourceModule(), "VX_Send");
  if (keepInFront) {
    SetAutoTopMost(dialog);
    return;
  }
  // In the background the window shows itself without activating: the program keeps the
  // foreground.
  RECT workArea, window;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
  GetWindowRect(dialog, &window);
  SetWindowPos(dialog, nullptr, workArea.right - (window.right - window.left),
               workArea.bottom - (window.bottom - window.top), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void Paint(HWND dialog) {
  DialogPainted = true;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(dialog, &paint);
  DrawTransparentBitmap(dc, sendBitmap, 8, 8, 32, 32);
  EndPaint(dialog, &paint);
}

void Close(HWND dialog) {
  SendProgressDialogShowing = false;  // at once: a modal window goes only when its loop ends
  if (SendProgress().ProgressDialog == dialog) SendProgress().ProgressDialog = nullptr;
  if (DialogReport().HandledInline) DestroyWindow(dialog);
  else EndDialog(dialog, 0);
}

INT_PTR CALLBACK SendProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitDialog(dialog, lParam & 0x7F);
      return lParam & 0x7F;  // no focus, and so no activation, in the background
    case WM_SETFOCUS:
      SendProgress().ProgressDialogReady = true;
      return FALSE;
    case WM_PAINT:
      Paint(dialog);
      return TRUE;
    case WM_NCPAINT:
    case WM_NCACTIVATE:
      return StyledCaptionAnswer(dialog, message, wParam, DialogText(110));
    case WM_CLOSE_SEND_PROGRESS:
      Close(dialog);
      return TRUE;
    case WM_DESTROY:
      SendProgressDialogShowing = false;
      UnsetAutoTopMost(dialog);
      DestroyDialogFonts();
      if (sendBitmap) DeleteObject(sendBitmap);
      sendBitmap = nullptr;
      if (SendProgress().ProgressDialog == dialog) SendProgress().ProgressDialog = nullptr;
      return TRUE;
  }
  return FALSE;
}

bool ProgressWanted() {
  const TVeltrixModuleOptions& options = DialogOptionsInForce();
  return (options.SendOptions() & soShowProgress) && (options.EmailSendMode() != 0 || options.WebSendMode() != 0) &&
         DialogReport().CanShowDialogs;
}

}  // namespace

TSendProgressState& SendProgress() {
  static TSendProgressState state;
  static const TRemadeAfterExit remade(state);
  return state;
}

void TSendDialogThread::Execute() { ShowSendProgressDialog(KeepInFront); }

void ShowSendProgressDialog(bool keepInFront) {
  DialogPainted = false;
  const LPARAM parameter = keepInFront ? 1 : 0;
  if (DialogReport().HandledInline) {
    if (!CreateDialogParamA(DialogResourceModule(), "VX_Server", nullptr, SendProgressDialogProc, parameter))
      showingEnded = true;
  } else {
    DialogBoxParamA(DialogResourceModule(), "VX_Server", nullptr, SendProgressDialogProc, parameter);
    showingEnded = true;
  }
  DialogPainted = false;
}

void StartSendProgressDialog(bool keepInFront) {
  TSendProgressState& state = SendProgress();
  state.ProgressDialog = nullptr;
  state.CurrentMessage = state.TotalMessages = 0;
  state.ProgressDialogReady = false;
  showingEnded = false;
  if (!ProgressWanted()) {
    DialogPainted = true;
    return;
  }
  if (DialogReport().HandledInline) {
    ShowSendProgressDialog(keepInFront);
  } else {
    auto* thread = new TSendDialogThread(keepInFront);
    thread->FreeOnTerminate = true;
    SetThreadPriority(thread->Handle(), THREAD_PRIORITY_HIGHEST);
    thread->Start();
  }
  // Ready when it has the focus, or once it shows at all: focus may never come.
  for (DWORD waited = 0; waited < kReadyWaitLimit && !state.ProgressDialogReady && !showingEnded;
       waited += kReadyPollInterval) {
    if (HWND dialog = state.ProgressDialog; dialog && IsWindowVisible(dialog)) break;
    Sleep(kReadyPollInterval);
  }
}
