/*
 * Draws bitmaps and fills onto the device context held by TDCCanvas, and copies areas of it back
 * into a 24-bit bitmap. Each bitmap reaches the context through a TDIBSection selected into a
 * temporary compatible memory context. That context gets its previous object back before it is
 * deleted. Masked drawing first turns the mask into a monochrome bitmap, then uses one MaskBlt or
 * an AND pass followed by an OR pass. Each drawing method that draws ends with Changed.
 */
#include "graphics/DCCanvas.h"

#include <cstring>
#include <vector>

#include "graphics/BitmapDIBSection.h"
#include "rt/StandardErrors.h"

namespace {

// A monochrome device-dependent bitmap of the mask: set bits are white.
HBITMAP MonochromeBitmap(const TBitmap& mask) {
  // Rows of a device-dependent bitmap are padded to 16 bits: a width of 20 gives (20 + 15) / 16 *
  // 2 = 4 bytes, taken from the start of each mask scan line as one bit per pixel.
  const int32_t rowSize = (mask.Width() + 15) / 16 * 2;
  std::vector<uint8_t> rows(size_t(rowSize) * mask.Height(), 0);
  for (int32_t y = 0; y < mask.Height(); ++y) std::memcpy(&rows[size_t(y) * rowSize], mask.ScanLine(y), rowSize);
  HBITMAP bitmap = CreateBitmap(mask.Width(), mask.Height(), 1, 1, rows.data());
  if (!bitmap) throw EOutOfResources("Out of system resources");
  return bitmap;
}

// The colours with every masked pixel black, so that OR leaves the destination there.
TBitmap BlackWhereMasked(const TBitmap& bitmap, const TBitmap& mask) {
  TBitmap colors;
  colors.Assign(bitmap);
  // Forcing 24 bits makes each pixel three bytes, so pixel x starts at byte x * 3 of its scan
  // line.
  colors.SetPixelFormat(TPixelFormat::pf24bit);
  for (int32_t y = 0; y < colors.Height(); ++y)
    for (int32_t x = 0; x < colors.Width(); ++x)
      if (mask.PixelColor(x, y) != 0) std::memset(colors.ScanLine(y) + x * 3, 0, 3);
  return colors;
}

// The high bit of GetVersion is clear on the NT family.
bool IsNTFamily() { return GetVersion() < 0x80000000; }

}  // namespace

void TDCCanvas::StretchDraw(const TRect& rect, const TBitmap& bitmap) {
  if (bitmap.Empty()) return;
  TDIBSection(bitmap).Draw(dc_, rect);
  Changed();
}

void TDCCanvas::StretchDrawMasked(const TRect& rect, const TBitmap& bitmap, const TBitmap& mask) {
  if (bitmap.Empty()) return;
  const int32_t width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
  HBITMAP monochrome = MonochromeBitmap(mask);
  // MaskBlt does not stretch, so it is used only when the rectangle matches the bitmap's size. The
  // mask then picks, per pixel, between the two raster operations packed by MAKEROP4.
  if (IsNTFamily() && width == bitmap.Width() && height == bitmap.Height()) {
    TDIBSection colors(bitmap);
    HDC source = CreateCompatibleDC(dc_);
    HGDIOBJ old = SelectObject(source, colors.Handle());
    MaskBlt(dc_, rect.Left, rect.Top, width, height, source, 0, 0, monochrome, 0, 0, MAKEROP4(0x00AA0029, SRCCOPY));
    SelectObject(source, old);
    DeleteDC(source);
  } else {
    HDC maskDC = CreateCompatibleDC(dc_);
    HGDIOBJ oldMask = SelectObject(maskDC, monochrome);
    // With black text and a white background, the monochrome mask becomes black at clear bits and
    // white at set ones, so the AND pass keeps the destination only under set bits.
    const COLORREF text = SetTextColor(dc_, RGB(0, 0, 0));
    const COLORREF back = SetBkColor(dc_, RGB(255, 255, 255));
    SetStretchBltMode(dc_, COLORONCOLOR);
    StretchBlt(dc_, rect.Left, rect.Top, width, height, maskDC, 0, 0, mask.Width(), mask.Height(), SRCAND);
    TDIBSection colors(BlackWhereMasked(bitmap, mask));
    HDC source = CreateCompatibleDC(dc_);
    HGDIOBJ old = SelectObject(source, colors.Handle());
    StretchBlt(dc_, rect.Left, rect.Top, width, height, source, 0, 0, bitmap.Width(), bitmap.Height(), SRCPAINT);
    SelectObject(source, old);
    DeleteDC(source);
    SetTextColor(dc_, text);
    SetBkColor(dc_, back);
    SelectObject(maskDC, oldMask);
    DeleteDC(maskDC);
  }
  DeleteObject(monochrome);
  Changed();
}

void TDCCanvas::FillRect(const TRect& rect, TColor color) {
  HBRUSH brush = CreateSolidBrush(color);
  const RECT area{rect.Left, rect.Top, rect.Right, rect.Bottom};
  ::FillRect(dc_, &area, brush);
  DeleteObject(brush);
  Changed();
}

TBitmap TDCCanvas::CopyArea(const TRect& rect) const {
  TBitmap area(rect.Right - rect.Left, rect.Bottom - rect.Top, TPixelFormat::pf24bit);
  if (area.Empty()) return area;
  TDIBSection target(area);
  HDC memory = CreateCompatibleDC(dc_);
  HGDIOBJ old = SelectObject(memory, target.Handle());
  BitBlt(memory, 0, 0, area.Width(), area.Height(), dc_, rect.Left, rect.Top, SRCCOPY);
  // Flushes batched drawing so the DIB section's bits hold the copied pixels before CopyTo reads
  // them.
  GdiFlush();
  SelectObject(memory, old);
  DeleteDC(memory);
  target.CopyTo(area);
  return area;
}
