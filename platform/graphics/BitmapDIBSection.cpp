/*
 * Wraps a GDI DIB section holding a copy of a TBitmap's rows and colour table, for drawing with
 * StretchBlt and for reading drawn pixels back. GdiFlush separates GDI's work on the section from
 * direct memory access in both directions.
 */
#include "graphics/BitmapDIBSection.h"

#include <cstring>
#include <vector>

#include "rt/StandardErrors.h"

TDIBSection::TDIBSection(const TBitmap& bitmap) : width_(bitmap.Width()), height_(bitmap.Height()) {
  const int bits = BitsOfPixelFormat(bitmap.PixelFormat());
  // Room for the header and a 256-entry colour table, zero-filled so that any field or entry not
  // set stays 0.
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width_;
  header->biHeight = -height_;  // top row first, as TBitmap stores it
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(bits);
  header->biCompression = BI_RGB;
  auto* table = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
  const TLogPalette& palette = bitmap.PaletteEntries();
  if (bits <= 8) {
    header->biClrUsed = static_cast<DWORD>(palette.size());
    for (size_t i = 0; i < palette.size() && i < 256; ++i) table[i] = {palette[i].Blue, palette[i].Green, palette[i].Red, 0};
  }
  void* pixels = nullptr;
  handle_ = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (!handle_) throw EOutOfResources("Out of system resources");
  pixels_ = static_cast<uint8_t*>(pixels);
  // DIB rows are padded to 32 bits like TBitmap's, and the negative height keeps the top row
  // first, so each scan line is copied unchanged to the same offset.
  for (int32_t y = 0; y < height_; ++y) std::memcpy(pixels_ + size_t(y) * bitmap.RowSize(), bitmap.ScanLine(y), bitmap.RowSize());
  GdiFlush();
}

TDIBSection::~TDIBSection() {
  if (handle_) DeleteObject(handle_);
}

void TDIBSection::CopyTo(TBitmap& bitmap) const {
  GdiFlush();
  for (int32_t y = 0; y < height_; ++y) std::memcpy(bitmap.ScanLine(y), pixels_ + size_t(y) * bitmap.RowSize(), bitmap.RowSize());
}

void TDIBSection::Draw(HDC dc, const TRect& rect) const {
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, handle_);
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top, source, 0, 0, width_, height_, SRCCOPY);
  // The previous object is selected back before the memory DC is deleted.
  SelectObject(source, old);
  DeleteDC(source);
}
