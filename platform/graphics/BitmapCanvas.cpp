/*
 * Draws into a bitmap held by reference, first converted to 24 bits so every pixel is three bytes
 * at x * 3. Stretch serves both stretch calls: it clips to the target bitmap and maps each
 * destination pixel to a source pixel, rounding down. Drawing that reaches the pixel loops ends
 * with Changed.
 */
#include "graphics/BitmapCanvas.h"

#include <algorithm>

namespace {

void PutColor(uint8_t* pixel, TColor color) {
  pixel[0] = BlueOf(color), pixel[1] = GreenOf(color), pixel[2] = RedOf(color);
}

// The source column or row of a destination one when `source` pixels stretch over `target`.
int32_t SourceOf(int32_t offset, int32_t source, int32_t target) {
  // Rounds down in 64 bits, so the product cannot overflow. With 100 source pixels over a target
  // of 300, offset 150 maps to 150 * 100 / 300 = 50.
  return static_cast<int32_t>(int64_t(offset) * source / target);
}

}  // namespace

TBitmapCanvas::TBitmapCanvas(TBitmap& bitmap) : bitmap_(bitmap) { bitmap_.SetPixelFormat(TPixelFormat::pf24bit); }

void TBitmapCanvas::StretchDraw(const TRect& rect, const TBitmap& bitmap) { Stretch(rect, bitmap, nullptr); }

void TBitmapCanvas::StretchDrawMasked(const TRect& rect, const TBitmap& bitmap, const TBitmap& mask) {
  Stretch(rect, bitmap, &mask);
}

void TBitmapCanvas::Stretch(const TRect& rect, const TBitmap& bitmap, const TBitmap* mask) {
  const int32_t width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
  if (width <= 0 || height <= 0 || bitmap.Empty()) return;
  // Clipping narrows only the loops. Offsets are still measured from the rectangle's own corner,
  // so a rectangle partly off the bitmap samples the matching source pixels.
  const int32_t left = std::max(rect.Left, 0), right = std::min(rect.Right, bitmap_.Width());
  const int32_t top = std::max(rect.Top, 0), bottom = std::min(rect.Bottom, bitmap_.Height());
  for (int32_t y = top; y < bottom; ++y) {
    const int32_t sy = SourceOf(y - rect.Top, bitmap.Height(), height);
    uint8_t* row = bitmap_.ScanLine(y);
    for (int32_t x = left; x < right; ++x) {
      const int32_t sx = SourceOf(x - rect.Left, bitmap.Width(), width);
      // A non-zero mask pixel keeps the canvas pixel.
      if (mask && mask->PixelColor(sx, sy) != 0) continue;
      PutColor(row + x * 3, bitmap.PixelColor(sx, sy));
    }
  }
  Changed();
}

void TBitmapCanvas::FillRect(const TRect& rect, TColor color) {
  for (int32_t y = std::max(rect.Top, 0); y < std::min(rect.Bottom, bitmap_.Height()); ++y)
    for (int32_t x = std::max(rect.Left, 0); x < std::min(rect.Right, bitmap_.Width()); ++x)
      PutColor(bitmap_.ScanLine(y) + x * 3, color);
  Changed();
}

TBitmap TBitmapCanvas::CopyArea(const TRect& rect) const {
  TBitmap area(rect.Right - rect.Left, rect.Bottom - rect.Top, TPixelFormat::pf24bit);
  for (int32_t y = 0; y < area.Height(); ++y)
    for (int32_t x = 0; x < area.Width(); ++x) {
      const int32_t sx = rect.Left + x, sy = rect.Top + y;
      // Pixels outside the canvas stay zero from the new bitmap's allocation, so they read as
      // black.
      if (sx >= 0 && sy >= 0 && sx < bitmap_.Width() && sy < bitmap_.Height())
        PutColor(area.ScanLine(y) + x * 3, bitmap_.PixelColor(sx, sy));
    }
  return area;
}
