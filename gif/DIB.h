#pragma once
#include <cstdint>
#include <vector>

#include "graphics/Bitmap.h"

// Row access to an existing bitmap in a chosen pixel format (the bitmap is converted).
class TDIBReader {
 public:
  TDIBReader(TBitmap& bitmap, TPixelFormat format) : bitmap_(bitmap) { bitmap_.SetPixelFormat(format); }
  const uint8_t* ScanLine(int32_t row) const { return bitmap_.ScanLine(row); }

 private:
  TBitmap& bitmap_;
};

// Builds an 8-bit (with palette) or 24-bit device-independent bitmap in memory, rows
// stored bottom-up after a 40-byte header and, for 8 bits, a 256-entry colour table.
// Commit hands it to the target bitmap in the BMP file layout.
class TDIBWriter {
 public:
  TDIBWriter(TBitmap& target, const TLogPalette& palette, int32_t height, int32_t width, TPixelFormat format);

  uint8_t* ScanLine(int32_t row);
  void Commit();

  int32_t RowSize() const { return rowSize_; }

 private:
  void Build();

  TBitmap& target_;
  TLogPalette palette_;
  int32_t height_, width_;
  int bitsPerPixel_;
  int32_t rowSize_;
  uint32_t headerSize_ = 0;
  std::vector<uint8_t> dib_;  // file header, info header, colour table, pixels
};
