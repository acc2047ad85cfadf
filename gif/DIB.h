#pragma once
#include <cstdint>
#include <vector>

#include "graphics/Bitmap.h"

// Row access to a bitmap in a chosen pixel format: one already in it is read in place,
// any other through a converted copy.
class TDIBReader {
 public:
  TDIBReader(const TBitmap& bitmap, TPixelFormat format);
  const uint8_t* ScanLine(int32_t row) const { return bitmap_->ScanLine(row); }
  const TBitmap& Bitmap() const { return *bitmap_; }

 private:
  TBitmap converted_;
  const TBitmap* bitmap_;
};

// Gives a bitmap new 8-bit (with a 256-entry palette, padded with black) or 24-bit pixels
// of a size, all zero, when the first row is asked for; the rows are then written in place.
class TDIBWriter {
 public:
  TDIBWriter(TBitmap& target, const TLogPalette& palette, int32_t height, int32_t width, TPixelFormat format);

  uint8_t* ScanLine(int32_t row);

  int32_t RowSize() const { return rowSize_; }

 private:
  void Build();

  TBitmap& target_;
  TLogPalette palette_;
  int32_t height_, width_;
  TPixelFormat format_;
  int32_t rowSize_;
  bool built_ = false;
};
