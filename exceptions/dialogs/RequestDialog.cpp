/*
 * Shows the modal steps-to-reproduce dialog and keeps the user's answer. ShowRequestDialog checks
 * the options and the report, then runs RequestDialogProc. Its WM_INITDIALOG sets the texts, fonts
 * and layout and starts the auto-close and top-most helpers, and WM_DESTROY undoes them. The OK
 * button or the close box stores the trimmed text in UserStepsText and in the log before ending
 * the dialog.
 */
#include "dialogs/RequestDialog.h"

#include <windows.h>

#include <algorithm>

#include "capture/Dispatcher.h"
#include "dialogs/DialogFonts.h"
#include "dialogs/DialogPainting.h"
#include "dialogs/DialogState.h"
#include "dialogs/DialogTimers.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/UserInputToLog.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"

namespace {

enum : int { idPrompt = 100, idSteps = 101 };
// The OK button has the close box's command id: both end the dialog alike.
constexpr int idOK = IDCANCEL;

void LayOut(HWND dialog) {
  RECT window;
  GetWindowRect(dialog, &window);
  const int windowWidth = window.right - window.left, windowHeight = window.bottom - window.top;
  // The window grows by the prompt's height less 10, and the steps edit takes the room left under
  // the prompt.
  const int width = windowWidth - 27;
  const int promptHeight = MeasureTextHeight(dialog, DialogFonts().Message, DialogText(124), width);
  const int editHeight = windowHeight - promptHeight - 83;
  SetWindowPos(dialog, nullptr, 0, 0, windowWidth, windowHeight + promptHeight - 10,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PlaceItem(dialog, idPrompt, 10, 10, width, promptHeight);
  PlaceItem(dialog, idSteps, 10, promptHeight + 14, width, editHeight);
  const int buttonHeight = std::max(23, MeasureTextHeight(dialog, DialogFonts().Message, "O", 10000) + 10);
  // The button's right edge, width - 65 + 75 = width + 10, lines up with the right edges of the
  // prompt and the edit at 10 + width.
  PlaceItem(dialog, idOK, width - 65, promptHeight + editHeight + 20, 75, buttonHeight);
}

void InitDialog(HWND dialog) {
  PrepareDialogWindow(dialog, false);
  CreateDialogFonts(dialog);
  SetWindowTextA(dialog, DialogText(123).c_str());
  SetItemTextAndFont(dialog, idPrompt, DialogText(124), DialogFonts().Message);
  SendDlgItemMessageA(dialog, idSteps, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFonts().FixedA), FALSE);
  SetItemTextAndFont(dialog, idOK, DialogText(125), DialogFonts().Message);
  LayOut(dialog);
  SetAutoCloseTimer(dialog);
  SetAutoTopMost(dialog);
}

void Finish(HWND dialog) {
  ResetAutoCloseTimer();
  UserStepsText = TrimmedText(ItemText(dialog, idSteps));
  AddTextToLog(7, DialogText(123), UserStepsText);
  EndDialog(dialog, 0);
}

INT_PTR CALLBACK RequestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // Input messages, as IsUserInputMessage picks them, restart the auto-close timer.
  if (IsUserInputMessage(message)) ResetAutoCloseTimer();
  switch (message) {
    case WM_INITDIALOG:
      InitDialog(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == idOK) Finish(dialog);
      return TRUE;
    case WM_PAINT:
      // Marks that the dialog really showed; returning FALSE leaves the painting to the default
      // handling.
      DialogPainted = true;
      return FALSE;
    case WM_NCPAINT:
    case WM_NCACTIVATE:
      return StyledCaptionAnswer(dialog, message, wParam, DialogText(123));
    case WM_DESTROY:
      UnsetAutoCloseTimer(dialog);
      UnsetAutoTopMost(dialog);
      DestroyDialogFonts();
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void ShowRequestDialog() {
  const TVeltrixModuleOptions& options = DialogOptionsInForce();
  if (!(options.LogOptions() & loAskReproduceSteps) || !DialogReport().CanShowDialogs ||
      DialogReport().DuplicateReport)
    return;
  // The answer goes into the report, so the dialog shows only when that report is sent or saved to
  // a log file.
  if (!SendChosen && !options.SaveLogFile()) return;
  // Reset both before and after, so that a paint here never counts for the exception dialog's
  // check.
  DialogPainted = false;
  ComponentDialogShowing = true;
  DialogBoxParamA(DialogResourceModule(), "VX_Request", nullptr, RequestDialogProc, 0);
  ComponentDialogShowing = false;
  DialogPainted = false;
}
