/*
 * Push button control: a click, from the user or from code, sets its form's modal result and then
 * runs OnClick or the linked action, whose caption, hint and states it mirrors.
 */
#include "ui/Button.h"

TButton::TButton(TComponent* owner, TControl* parent, const std::string& caption) : TControl(owner, parent) {
  CreateHandle("BUTTON", caption, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
}

// The low four bits of the style hold the button type, so other style bits do not disturb the
// test.
bool TButton::Default() const { return (GetWindowLongA(Handle(), GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON; }

void TButton::SetDefault(bool isDefault) {
  SendMessageA(Handle(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::CommandNotify(WORD code) {
  if (code == BN_CLICKED) Click();
}

void TButton::Click() {
  // The form's ModalResult is set before OnClick, so the handler already sees it.
  if (ModalResult != mrNone)
    if (TForm* form = ParentForm()) form->ModalResult = ModalResult;
  if (OnClick)
    OnClick(this);
  else if (Action())
    Action()->Execute();
}

void TButton::ActionChanged() {
  TAction* action = Action();
  if (!action || !Handle()) return;
  SetText(action->Caption());
  Hint = action->Hint();
  SetEnabled(action->Enabled());
  SetVisible(action->Visible());
}
