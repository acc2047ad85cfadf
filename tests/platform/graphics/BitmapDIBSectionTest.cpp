/*
 * Checks that TDIBSection draws a bitmap of each pixel format with the colours of its 24-bit
 * source. For every format, a fresh 4 x 2 pattern is converted with Assign and SetPixelFormat,
 * drawn stretched into an 8 x 4 memory bitmap, and compared pixel by pixel.
 */
#include <gtest/gtest.h>

#include "graphics/BitmapDIBSection.h"

namespace {

TEST(BitmapDIBSection, DrawsThePixelsOfEveryFormat) {
  for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf24bit,
                              TPixelFormat::pf32bit}) {
    TBitmap bitmap(4, 2, TPixelFormat::pf24bit);
    for (int x = 0; x < 4; ++x) {
      bitmap.ScanLine(0)[x * 3] = x % 2 ? 255 : 0;  // blue and black
      bitmap.ScanLine(1)[x * 3 + 2] = x % 2 ? 0 : 255;  // red and black
      bitmap.ScanLine(1)[x * 3 + 1] = x % 2 ? 0 : 255;
      bitmap.ScanLine(1)[x * 3] = x % 2 ? 0 : 255;  // white and black
    }
    if (format == TPixelFormat::pf1bit) bitmap.ScanLine(0)[3] = 0, bitmap.ScanLine(0)[9] = 0;  // no blue in 1 bit
    TBitmap converted;
    converted.Assign(bitmap);
    converted.SetPixelFormat(format);
    TDIBSection section(converted);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 8, 4);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, target);
    section.Draw(dc, TRect{0, 0, 8, 4});
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        // Pixel x,y fills a 2 x 2 block once stretched, so it is read at its centre x*2+1, y*2+1
        // (pixel 3,1 at 7,3); the mask keeps only the colour bytes of GetPixel's result.
        const TColor expected = bitmap.PixelColor(x, y);
        EXPECT_EQ(expected, GetPixel(dc, x * 2 + 1, y * 2 + 1) & 0xFFFFFF) << int(format) << " " << x << "," << y;
      }
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
  }
}

}  // namespace
