/*
 * Drop-down list control over the system combo box; items and selection are read from and written
 * to the window on each call, and the object keeps none of them.
 */
#include "ui/ComboBox.h"

namespace {
// In pixels.
constexpr int kDropDownHeight = 220;
}

TComboBox::TComboBox(TComponent* owner, TControl* parent) : TControl(owner, parent) {
  // Created 100 wide and as tall as its open list.
  CreateHandle("COMBOBOX", "", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 100, kDropDownHeight);
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
  SendMessageA(Handle(), CB_RESETCONTENT, 0, 0);
  for (const std::string& item : items) SendMessageA(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

std::vector<std::string> TComboBox::Items() const {
  std::vector<std::string> items;
  int count = static_cast<int>(SendMessageA(Handle(), CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // One more for the terminating zero; the string is then cut to the length actually copied.
    std::string text(SendMessageA(Handle(), CB_GETLBTEXTLEN, i, 0) + 1, '\0');
    text.resize(SendMessageA(Handle(), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data())));
    items.push_back(text);
  }
  return items;
}

// -1 (CB_ERR) when nothing is selected.
int TComboBox::ItemIndex() const { return static_cast<int>(SendMessageA(Handle(), CB_GETCURSEL, 0, 0)); }

void TComboBox::SetItemIndex(int index) { SendMessageA(Handle(), CB_SETCURSEL, index, 0); }

// The height of a drop-down list's window is that of its open list; the closed box
// takes the height of its font.
void TComboBox::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, kDropDownHeight);
}

void TComboBox::CommandNotify(WORD code) {
  // Only a changed selection reaches OnChange.
  if (code == CBN_SELCHANGE && OnChange) OnChange(this);
}
