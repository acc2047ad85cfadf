/*
 * Turns Windows icons and enhanced metafiles into frames by painting them with GDI into 24-bit
 * bitmaps. The colour painting goes to Assign, and a second painting, whose non-black pixels mark
 * transparency, goes to ApplyMask. PaintedBitmap is the shared step: fill, select a DIB section
 * into a memory DC, paint, flush and copy back.
 */
#include <windows.h>

#include <functional>

#include "gif/CheckGdiResult.h"
#include "gif/GIFSubImage.h"
#include "graphics/BitmapCanvas.h"
#include "graphics/BitmapDIBSection.h"

namespace {

// A 24-bit bitmap of the size filled with `background`, then painted on through a memory
// device context.
TBitmap PaintedBitmap(int32_t width, int32_t height, TColor background, const std::function<void(HDC)>& paint) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  TBitmapCanvas(bitmap).FillRect({0, 0, width, height}, background);
  TDIBSection section(bitmap);
  HDC dc = CheckGdiResult(CreateCompatibleDC(nullptr));
  HGDIOBJ old = SelectObject(dc, section.Handle());
  paint(dc);
  // GDI may batch drawing calls; the flush makes them reach the section's pixels before the copy.
  GdiFlush();
  SelectObject(dc, old);
  DeleteDC(dc);
  section.CopyTo(bitmap);
  return bitmap;
}

}  // namespace

void TGIFSubImage::AssignIcon(HICON icon) {
  ICONINFO info;
  if (!GetIconInfo(icon, &info)) RaiseGdiError();
  BITMAP mask;
  GetObjectA(info.hbmMask, sizeof mask, &mask);
  // A monochrome icon has no colour bitmap, and its mask bitmap stacks two masks, so the height is
  // half.
  const int32_t width = mask.bmWidth, height = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
  // GetIconInfo creates both bitmaps for the caller, which must delete them.
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  const auto draw = [&](UINT part) {
    return PaintedBitmap(width, height, RGBColor(0, 0, 0),
                         [&](HDC dc) { DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, part); });
  };
  // Drawn on black, the mask is white where the icon is transparent, which is what ApplyMask
  // expects.
  const TBitmap transparency = draw(DI_MASK);
  Assign(draw(DI_IMAGE));
  ApplyMask(transparency);
}

void TGIFSubImage::AssignMetafile(HENHMETAFILE metafile) {
  ENHMETAHEADER header;
  if (!GetEnhMetaFileHeader(metafile, sizeof header, &header)) RaiseGdiError();
  // The bounds are inclusive, so 0 to 99 gives 100.
  const int32_t width = header.rclBounds.right - header.rclBounds.left + 1;
  const int32_t height = header.rclBounds.bottom - header.rclBounds.top + 1;
  const auto play = [&](TColor background) {
    return PaintedBitmap(width, height, background, [&](HDC dc) {
      const RECT area{0, 0, width, height};
      PlayEnhMetaFile(dc, metafile, &area);
    });
  };
  const TBitmap onWhite = play(RGBColor(255, 255, 255));
  TBitmap unpainted = play(RGBColor(0, 0, 0));
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = unpainted.ScanLine(y);
    const uint8_t* white = onWhite.ScanLine(y);
    // XOR of the two plays is zero where the metafile painted and non-zero where the background
    // shows, e.g. 255 ^ 0.
    for (int32_t x = 0; x < width * 3; ++x) row[x] ^= white[x];
  }
  Assign(onWhite);
  ApplyMask(unpainted);
}
