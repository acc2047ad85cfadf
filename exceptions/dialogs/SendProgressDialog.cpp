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
// Each start asks for a window of its own number. A window that ends late (closed by one
// session while the next starts) must not end the next one's wait, and a window that
// comes after its starter gave up on it, or after a newer start, closes itself: nobody
// would close it.
std::atomic<unsigned> startedShowing = 0;
std::atomic<unsigned> endedShowing = 0;
std::atomic<unsigned> abandonedShowing = 0;

bool IsStale(unsigned showing) { return showing != startedShowing || showing == abandonedShowing; }

void InitDialog(HWND dialog, bool keepInFront) {
  SendProgress().ProgressDialog = dialog;  // first: from now on the fonts and bitmap are its own
  PrepareDialogWindow(dialog, false);
  CreateDialogFonts(dialog);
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

void EndWindow(HWND dialog) {
  if (DialogReport().HandledInline) DestroyWindow(dialog);
  else EndDialog(dialog, 0);
}

void Close(HWND dialog) {
  SendProgressDialogShowing = false;  // at once: a modal window goes only when its loop ends
  if (SendProgress().ProgressDialog == dialog) SendProgress().ProgressDialog = nullptr;
  EndWindow(dialog);
}

INT_PTR CALLBACK SendProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (IsStale(static_cast<unsigned>(lParam) >> 8)) {  // leaves the newer window's state alone
        EndWindow(dialog);
        return FALSE;
      }
      InitDialog(dialog, lParam & 0x7F);
      if (IsStale(static_cast<unsigned>(lParam) >> 8)) Close(dialog);  // given up on while it was made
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
      // A window that goes late, when a newer one already shows, leaves it what is shared.
      if (HWND current = SendProgress().ProgressDialog; current && current != dialog) return TRUE;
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

void TSendDialogThread::Execute() { ShowSendProgressDialog(KeepInFront, Showing); }

void ShowSendProgressDialog(bool keepInFront, unsigned showing) {
  DialogPainted = false;
  const LPARAM parameter = static_cast<LPARAM>(showing << 8 | (keepInFront ? 1 : 0));
  if (DialogReport().HandledInline) {
    if (!CreateDialogParamA(DialogResourceModule(), "VX_Server", nullptr, SendProgressDialogProc, parameter))
      endedShowing = showing;
  } else {
    DialogBoxParamA(DialogResourceModule(), "VX_Server", nullptr, SendProgressDialogProc, parameter);
    endedShowing = showing;
  }
  DialogPainted = false;
}

void StartSendProgressDialog(bool keepInFront) {
  TSendProgressState& state = SendProgress();
  state.ProgressDialog = nullptr;
  state.CurrentMessage = state.TotalMessages = 0;
  state.ProgressDialogReady = false;
  const unsigned showing = ++startedShowing;
  if (!ProgressWanted()) {
    DialogPainted = true;
    return;
  }
  if (DialogReport().HandledInline) {
    ShowSendProgressDialog(keepInFront, showing);
  } else {
    auto* thread = new TSendDialogThread(keepInFront, showing);
    thread->FreeOnTerminate = true;
    SetThreadPriority(thread->Handle(), THREAD_PRIORITY_HIGHEST);
    thread->Start();
  }
  // Ready when it has the focus, or once it shows at all: focus may never come.
  for (DWORD waited = 0; waited < kReadyWaitLimit && !state.ProgressDialogReady && endedShowing != showing;
       waited += kReadyPollInterval) {
    if (HWND dialog = state.ProgressDialog; dialog && IsWindowVisible(dialog)) return;
    Sleep(kReadyPollInterval);
  }
  if (!state.ProgressDialog) abandonedShowing = showing;
}
