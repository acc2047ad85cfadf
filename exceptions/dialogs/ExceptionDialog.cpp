/*
 * Runs the exception dialog of the kind DialogKind names, with a plain message box as fallback,
 * and repeats it while a terminate-or-restart request is vetoed. It shares DialogKind,
 * DialogPainted, TerminateChosen and ComponentDialogShowing with the dialogs. Each dialog sets
 * DialogPainted when it paints, and the loop reads that flag afterwards to choose the fallback and
 * the internal warning.
 */
#include "dialogs/ExceptionDialog.h"

#include <windows.h>

#include "capture/Dispatcher.h"
#include "dialogs/ClassicDialog.h"
#include "dialogs/DetailedDialog.h"
#include "dialogs/DialogState.h"

namespace {

constexpr UINT kExceptionBoxStyle = MB_OK | MB_ICONHAND | MB_TASKMODAL | MB_TOPMOST | MB_SERVICE_NOTIFICATION;
static_assert(kExceptionBoxStyle == 0x242010);

// GetVersion sets its high bit only on the non-NT family, so a clear bit means NT.
bool IsNTFamily() { return !(GetVersion() & 0x80000000u); }

void ShowDialogOfKind(uint8_t kind) {
  switch (kind) {
    case dkDetailed:
      ShowDetailedDialog();
      break;
    case dkClassic:
      ShowClassicDialog();
      break;
    default:
      // Marked as painted so that the caller shows no fallback box. Kind dkMessageBox is then
      // reset to dkNone, which ends the caller's repetition.
      DialogPainted = true;
      if (kind == dkMessageBox) {
        ShowExceptionMessageBox();
        DialogKind = dkNone;
      }
  }
}

// The terminate-or-restart action: first the module's handlers, then the program's; any
// of them may clear the request.
void RunTerminateAction() {
  if (DialogReport().ClearInternalWarning) DialogReport().ClearInternalWarning();
  if (!DialogReport().TerminateActionEvent) return;
  RunInRaisingThread([] { DialogReport().TerminateActionEvent(TerminateChosen); });
}

}  // namespace

void ShowExceptionMessageBox() {
  MessageBoxA(nullptr, DialogReport().ExceptionMessage.c_str(), DialogText(3).c_str(), kExceptionBoxStyle);
}

void ShowExceptionDialog(bool beep) {
  HMODULE richEdit = LoadLibraryA("RICHED32.DLL");
  HWND previousForeground = GetForegroundWindow();
  CurrentDialog = nullptr;
  ResetClassicDescription();
  if (beep && DialogKind != dkMessageBox) MessageBeep(MB_ICONHAND);
  ComponentDialogShowing = true;
  for (;;) {
    DialogPainted = false;
    const uint8_t kind = DialogKind;
    ShowDialogOfKind(kind);
    // A dialog that never painted falls back to the message box, but only on NT.
    if (!DialogPainted && IsNTFamily()) ShowExceptionMessageBox();
    if (!TerminateChosen) break;
    RunTerminateAction();
    if (TerminateChosen) break;
    // Vetoed: the dialog ended itself (kind 0), so it is asked for again.
    DialogKind = kind;
  }
  if (!DialogPainted && DialogReport().InternalWarning)
    DialogReport().InternalWarning("Cannot show the DialogBox window.");
  DialogPainted = false;
  ComponentDialogShowing = false;
  if (richEdit) FreeLibrary(richEdit);
  if (previousForeground) SetForegroundWindow(previousForeground);
}
