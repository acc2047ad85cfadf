/*
 * Wraps a static text control that, while not wrapping, resizes itself to its one-line text after
 * each text or font change.
 */
#include "ui/Label.h"

TLabel::TLabel(TComponent* owner, TControl* parent, const std::string& caption) : TControl(owner, parent) {
  CreateHandle("STATIC", caption, WS_VISIBLE | SS_NOTIFY | SS_LEFTNOWORDWRAP);
  FitToText();
}

void TLabel::SetText(const std::string& text) {
  TControl::SetText(text);
  FitToText();
}

void TLabel::FontChanged() {
  TControl::FontChanged();
  FitToText();
}

void TLabel::FitToText() {
  // A wrapping label keeps the size it is given; without a handle there is nothing to measure.
  if (wordWrap_ || !Handle()) return;
  HDC dc = GetDC(Handle());
  HGDIOBJ old = SelectObject(dc, Font().Handle());
  std::string text = Text();
  RECT r{0, 0, 0, 0};
  // An empty text is measured as one space, so the label keeps a line's height instead of
  // shrinking to zero.
  DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(Handle(), dc);
  SetWindowPos(Handle(), nullptr, 0, 0, r.right, r.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TLabel::SetWordWrap(bool wordWrap) {
  wordWrap_ = wordWrap;
  LONG style = GetWindowLongA(Handle(), GWL_STYLE) & ~(SS_TYPEMASK);
  SetWindowLongA(Handle(), GWL_STYLE, style | (wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP));
  FitToText();
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TLabel::SetAlignment(TAlignment alignment) {
  static const LONG styles[] = {SS_LEFT, SS_CENTER, SS_RIGHT};
  // Left alignment without wrapping is the no-wrap style; the other styles wrap words, so
  // wordWrap_ is set and FitToText stops resizing the label.
  if (alignment == taLeftJustify && !wordWrap_) return SetWordWrap(false);
  wordWrap_ = true;
  LONG style = GetWindowLongA(Handle(), GWL_STYLE) & ~(SS_TYPEMASK);
  SetWindowLongA(Handle(), GWL_STYLE, style | styles[alignment]);
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TLabel::CommandNotify(WORD code) {
  if (code == STN_CLICKED) Click();
}
