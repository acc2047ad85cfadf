/*
 * Creates a sunken EDIT window that scrolls sideways as the text grows, and turns its reflected
 * EN_CHANGE into OnChange.
 */
#include "ui/Edit.h"

TEdit::TEdit(TComponent* owner, TControl* parent, const std::string& text) : TControl(owner, parent) {
  CreateHandle("EDIT", text, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
}

void TEdit::CommandNotify(WORD code) {
  if (code == EN_CHANGE && OnChange) OnChange(this);
}

// A start of 0 and an end of -1 select the whole text.
void TEdit::SelectAll() { SendMessageA(Handle(), EM_SETSEL, 0, -1); }
