/*
 * Wraps the status bar common control, docked at the bottom of its parent. Panels are given as
 * widths and turned into right edges. Simple mode shows one text through SB_SIMPLEID, kept in
 * simpleText_ so it can be read back. ShowHintText switches to simple mode for a non-empty hint
 * and back to the panels for an empty one.
 */
#include "ui/StatusBar.h"

TStatusBar::TStatusBar(TComponent* owner, TControl* parent) : TControl(owner, parent) {
  CreateHandle(STATUSCLASSNAMEA, "", WS_VISIBLE | SBARS_SIZEGRIP | CCS_BOTTOM);
  SetAlign(alBottom);
}

void TStatusBar::SetPanels(const std::vector<int>& widths) {
  std::vector<int> edges;
  int right = 0;
  // Running sums: widths {100, 50, 80} give right edges {100, 150, 230}.
  for (int width : widths) edges.push_back(right += width);
  SendMessageA(Handle(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

void TStatusBar::SetPanelText(int index, const std::string& text) {
  SendMessageA(Handle(), SB_SETTEXTA, index, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string TStatusBar::PanelText(int index) const {
  // The length is in the low word; one extra character leaves room for the terminator.
  std::string text(LOWORD(SendMessageA(Handle(), SB_GETTEXTLENGTHA, index, 0)) + 1, '\0');
  // Trims to the length actually copied, dropping the terminator.
  text.resize(LOWORD(SendMessageA(Handle(), SB_GETTEXTA, index, reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

void TStatusBar::SetSimpleText(const std::string& text) {
  simpleText_ = text;
  SetPanelText(SB_SIMPLEID, text);
}

bool TStatusBar::SimplePanel() const { return SendMessageA(Handle(), SB_ISSIMPLE, 0, 0) != 0; }

void TStatusBar::SetSimplePanel(bool simple) { SendMessageA(Handle(), SB_SIMPLE, simple, 0); }

void TStatusBar::ShowHintText(const std::string& hint) {
  SetSimplePanel(!hint.empty());
  SetSimpleText(hint);
}
