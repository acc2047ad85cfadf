/*
 * Draws a captioned frame on a container window: WM_PAINT goes to Paint, which etches the frame
 * and writes the caption across its top edge.
 */
#include "ui/GroupBox.h"

TGroupBox::TGroupBox(TComponent* owner, TControl* parent, const std::string& caption) : TControl(owner, parent) {
  CreateHandle(ContainerWindowClass(), caption, WS_VISIBLE | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
}

LRESULT TGroupBox::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    Paint();
    return 0;
  }
  if (message == WM_SETTEXT) {
    LRESULT result = TControl::WndProc(message, wParam, lParam);
    // Paint draws the caption, so the box repaints after the default handler stores the new text.
    InvalidateRect(Handle(), nullptr, TRUE);
    return result;
  }
  return TControl::WndProc(message, wParam, lParam);
}

void TGroupBox::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(Handle(), &paint);
  HGDIOBJ oldFont = SelectObject(dc, Font().Handle());
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  RECT frame;
  GetClientRect(Handle(), &frame);
  // Half a text line down puts the edge through the caption: a tmHeight of 16 gives y = 8.
  frame.top += metrics.tmHeight / 2;
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  std::string caption = Text();
  if (!caption.empty()) {
    // The caption's background in the face colour hides the edge behind its text.
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, Font().Color() == clDefault ? GetSysColor(COLOR_BTNTEXT) : Font().Color());
    TextOutA(dc, 8, 0, caption.c_str(), static_cast<int>(caption.size()));
  }
  SelectObject(dc, oldFont);
  EndPaint(Handle(), &paint);
}
