/*
 * Runs the platform's modeless find dialog. Execute fills request_ and buffer_ inside the object,
 * so both live as long as the dialog, and registers the window with the application. The owner
 * form passes the registered message to Dispatch, which finds the object through lCustData and
 * copies the text and flags back before OnFind runs. CloseDialog and the destructor unregister and
 * destroy the window.
 */
#include "ui/FindDialog.h"

#include "ui/Application.h"
#include "ui/Form.h"

TFindDialog::TFindDialog(TComponent* owner) : TComponent(owner) {}

TFindDialog::~TFindDialog() { CloseDialog(); }

UINT TFindDialog::Message() {
  // The message number is registered once and cached for every later call.
  static const UINT message = RegisterWindowMessageA(FINDMSGSTRINGA);
  return message;
}

void TFindDialog::Execute(TForm* owner) {
  // Each object holds at most one dialog: a second Execute brings the open one forward instead of
  // refilling request_ and buffer_ beneath it.
  if (dialog_) {
    SetForegroundWindow(dialog_);
    return;
  }
  // At most 255 characters and the terminating zero fit; longer text is cut.
  lstrcpynA(buffer_, FindText.c_str(), sizeof buffer_);
  request_ = {};
  request_.lStructSize = sizeof request_;
  request_.hwndOwner = owner->Handle();
  request_.lpstrFindWhat = buffer_;
  request_.wFindWhatLen = sizeof buffer_;
  // Dispatch recovers the object from this field.
  request_.lCustData = reinterpret_cast<LPARAM>(this);
  if (Options & frDown) request_.Flags |= FR_DOWN;
  if (Options & frMatchCase) request_.Flags |= FR_MATCHCASE;
  if (Options & frWholeWord) request_.Flags |= FR_WHOLEWORD;
  if (Options & frHideUpDown) request_.Flags |= FR_HIDEUPDOWN;
  dialog_ = ::FindTextA(&request_);
  if (dialog_) Application->AddModelessDialog(dialog_);
}

void TFindDialog::CloseDialog() {
  if (!dialog_) return;
  HWND dialog = dialog_;
  Application->RemoveModelessDialog(dialog);
  // The handle is cleared and unregistered before the window goes, so the next Execute opens a
  // fresh dialog.
  dialog_ = nullptr;
  DestroyWindow(dialog);
}

void TFindDialog::Dispatch(LPARAM lParam) {
  auto* request = reinterpret_cast<FINDREPLACEA*>(lParam);
  auto* dialog = reinterpret_cast<TFindDialog*>(request->lCustData);
  // The dialog is closing: the object forgets it, so the next Execute creates a new one.
  if (request->Flags & FR_DIALOGTERM) {
    Application->RemoveModelessDialog(dialog->dialog_);
    dialog->dialog_ = nullptr;
    return;
  }
  if (!(request->Flags & FR_FINDNEXT)) return;
  dialog->FindText = request->lpstrFindWhat;
  // Only frHideUpDown is kept, since the dialog never reports it back; the other bits are rebuilt
  // from the dialog's flags.
  dialog->Options &= frHideUpDown;
  if (request->Flags & FR_DOWN) dialog->Options |= frDown;
  if (request->Flags & FR_MATCHCASE) dialog->Options |= frMatchCase;
  if (request->Flags & FR_WHOLEWORD) dialog->Options |= frWholeWord;
  if (dialog->OnFind) dialog->OnFind(dialog);
}
