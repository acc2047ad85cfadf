/*
 * Draws the styled look's frame and caption by hand, and provides the bitmap and text-measuring
 * helpers the dialogs use. PaintStyledCaption works only when the options ask for own painting. It
 * records activation from WM_NCACTIVATE, picks the active or inactive colours and paints into the
 * window DC in three steps: frame, shaded caption band, then caption text. The caption text uses
 * the caption font from DialogFonts, so the fonts must already exist.
 */
#include "dialogs/DialogPainting.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "dialogs/DialogFonts.h"
#include "dialogs/DialogState.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"

namespace {

// Updated only by WM_NCACTIVATE, so a WM_NCPAINT repaints with the last activation state.
bool captionActive = true;

struct TCaptionColours {
  COLORREF Frame, Border, CaptionStart;
};

COLORREF Darker(COLORREF colour) {
  // Each channel is scaled by 0.96 and rounded, e.g. 130, 154, 194 becomes 125, 148, 186.
  auto channel = [](int value) { return static_cast<BYTE>(std::min(255L, std::lround(value * 0.96))); };
  return RGB(channel(GetRValue(colour)), channel(GetGValue(colour)), channel(GetBValue(colour)));
}

void FillWith(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void FrameWith(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FrameRect(dc, &rect, brush);
  DeleteObject(brush);
}

void PaintCaptionBand(HDC dc, RECT band, COLORREF colour) {
  // Each step darkens the colour again and fills a band 4 pixels shorter. A 20-pixel band gives 4
  // fills of heights 20, 16, 12 and 8, so the centre ends darkest.
  const int steps = (band.bottom - band.top) / 5;
  for (int i = 0; i < steps && band.top < band.bottom; ++i) {
    colour = Darker(colour);
    FillWith(dc, band, colour);
    band.top += 2;
    band.bottom -= 2;
  }
}

void PaintFrame(HDC dc, const RECT& window, const RECT& client, const TCaptionColours& colours) {
  FrameWith(dc, window, colours.Frame);
  RECT edge = client;
  InflateRect(&edge, 1, 1);
  FrameWith(dc, edge, colours.Frame);
  // The four bands are top, bottom, left and right. Together they fill the gap between the outer
  // frame line and the line one pixel outside the client area, which holds the caption.
  const RECT bands[] = {{window.left + 1, window.top + 1, window.right - 1, client.top - 1},
                        {window.left + 1, edge.bottom, window.right - 1, window.bottom - 1},
                        {window.left + 1, edge.top, edge.left, edge.bottom},
                        {edge.right, edge.top, window.right - 1, edge.bottom}};
  for (const RECT& band : bands) FillWith(dc, band, colours.Border);
}

void PaintCaptionText(HDC dc, const RECT& band, const std::string& caption) {
  HGDIOBJ oldFont = SelectObject(dc, DialogFonts().Caption);
  SetBkMode(dc, TRANSPARENT);
  RECT text = band;
  auto draw = [&](int dx, COLORREF colour) {
    RECT at = text;
    at.left += dx;
    SetTextColor(dc, colour);
    DrawTextA(dc, caption.c_str(), -1, &at, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  };
  // When active, the text is drawn one pixel right in near-black before the white text, to give a
  // shadow.
  if (captionActive) {
    draw(5, RGB(34, 34, 34));
    draw(4, RGB(255, 255, 255));
  } else {
    draw(4, RGB(224, 224, 224));
  }
  SelectObject(dc, oldFont);
}

}  // namespace

bool PaintStyledCaption(UINT message, WPARAM activeFlag, const std::string& caption, HWND window) {
  if (!(DialogOptionsInForce().DialogOptions() & doOwnPainting)) return false;
  if (message == WM_NCACTIVATE) captionActive = activeFlag != 0;
  const TCaptionColours colours = captionActive
                                      ? TCaptionColours{RGB(64, 64, 64), RGB(128, 128, 128), RGB(130, 154, 194)}
                                      : TCaptionColours{RGB(48, 48, 48), RGB(96, 96, 96), RGB(151, 151, 151)};
  RECT windowRect, clientRect;
  GetWindowRect(window, &windowRect);
  GetClientRect(window, &clientRect);
  // The window DC's origin is the window's top-left corner, so both rectangles are moved to that
  // origin. The client rect goes to screen coordinates first, then is offset by the window's
  // screen position.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&clientRect), 2);
  OffsetRect(&clientRect, -windowRect.left, -windowRect.top);
  OffsetRect(&windowRect, -windowRect.left, -windowRect.top);
  const int frameX = GetSystemMetrics(SM_CXSIZEFRAME), frameY = GetSystemMetrics(SM_CYSIZEFRAME);
  const RECT band{windowRect.left + frameX, windowRect.top + frameY, windowRect.right - frameX,
                  windowRect.top + frameY + GetSystemMetrics(CaptionMetric)};
  HDC dc = GetWindowDC(window);
  PaintFrame(dc, windowRect, clientRect, colours);
  PaintCaptionBand(dc, band, colours.CaptionStart);
  PaintCaptionText(dc, band, caption);
  ReleaseDC(window, dc);
  return true;
}

INT_PTR StyledCaptionAnswer(HWND dialog, UINT message, WPARAM activeFlag, const std::string& caption) {
  if (!PaintStyledCaption(message, activeFlag, caption, dialog)) return FALSE;
  // In a dialog procedure, the value kept in DWLP_MSGRESULT is what the message returns.
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
  return TRUE;
}

void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width, int height) {
  HDC image = CreateCompatibleDC(dc);
  HGDIOBJ oldImage = SelectObject(image, bitmap);
  HDC mask = CreateCompatibleDC(dc);
  // This is a monochrome bitmap: copying the colour image into it gives 1 where a pixel matches
  // the source's background colour and 0 elsewhere.
  HBITMAP maskBitmap = CreateBitmap(width, height, 1, 1, nullptr);
  HGDIOBJ oldMask = SelectObject(mask, maskBitmap);
  // The mask is white where the image has the transparent colour.
  SetBkColor(image, GetPixel(image, 0, 0));
  BitBlt(mask, 0, 0, width, height, image, 0, 0, SRCCOPY);
  HDC copy = CreateCompatibleDC(dc);
  HBITMAP copyBitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ oldCopy = SelectObject(copy, copyBitmap);
  BitBlt(copy, 0, 0, width, height, image, 0, 0, SRCCOPY);
  BitBlt(copy, 0, 0, width, height, mask, 0, 0, 0x220326);  // blacken the transparent pixels (DSna)
  // When the mask is copied to a colour DC, its bits take that DC's text colour (0) and background
  // colour (1). Transparent areas keep the destination and the rest turn black, provided those
  // colours are black and white. The OR that follows then paints the image there.
  BitBlt(dc, x, y, width, height, mask, 0, 0, SRCAND);
  BitBlt(dc, x, y, width, height, copy, 0, 0, SRCPAINT);
  SelectObject(copy, oldCopy);
  DeleteObject(copyBitmap);
  DeleteDC(copy);
  SelectObject(mask, oldMask);
  DeleteObject(maskBitmap);
  DeleteDC(mask);
  SelectObject(image, oldImage);
  DeleteDC(image);
}

// The extent is that of a single line: tabs are not expanded and nothing is wrapped.
int MeasureTextWidth(HWND window, HFONT font, const std::string& text) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size.cx;
}

int MeasureTextHeight(HWND window, HFONT font, const std::string& text, int width) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  int height = 0;
  std::istringstream lines(text);
  std::string line;
  // Each line is wrapped at word breaks as the static control that shows it will wrap it;
  // a word wider than the line is broken (the message texts have SS_EDITCONTROL).
  auto addLine = [&](std::string one) {
    // An empty line is measured as a space so it still adds one line height.
    if (one.empty()) one = " ";
    RECT rect{0, 0, width, 0};
    height += DrawTextA(dc, one.c_str(), static_cast<int>(one.size()), &rect,
                        DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
  };
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    addLine(line);
  }
  // getline yields no final empty line, so a trailing newline or empty text adds one blank line:
  // "ab\n" measures two lines and "" measures one.
  if (text.empty() || text.back() == '\n') addLine("");
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return height;
}
