/*
 * Check box control: the system toggles it on each click, after which CommandNotify runs OnClick.
 */
#include "ui/CheckBox.h"

TCheckBox::TCheckBox(TComponent* owner, TControl* parent, const std::string& caption) : TControl(owner, parent) {
  CreateHandle("BUTTON", caption, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX);
}

// Only BST_CHECKED counts as checked.
bool TCheckBox::Checked() const { return SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) {
  SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::CommandNotify(WORD code) {
  if (code == BN_CLICKED) Click();
}
