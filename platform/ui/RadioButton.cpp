/*
 * Wraps an auto radio button and, when one is checked in code, unchecks the radio buttons among
 * its parent's other controls.
 */
#include "ui/RadioButton.h"

TRadioButton::TRadioButton(TComponent* owner, TControl* parent, const std::string& caption)
    : TControl(owner, parent) {
  CreateHandle("BUTTON", caption, WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON);
}

bool TRadioButton::Checked() const { return SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TRadioButton::SetChecked(bool checked) {
  SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  // Unchecking touches only this button; the parent's other radio buttons are left as they are.
  if (!checked || !Parent()) return;
  for (TControl* sibling : Parent()->Controls())
    if (auto* radio = dynamic_cast<TRadioButton*>(sibling); radio && radio != this)
      SendMessageA(radio->Handle(), BM_SETCHECK, BST_UNCHECKED, 0);
}

void TRadioButton::CommandNotify(WORD code) {
  if (code == BN_CLICKED) Click();
}
