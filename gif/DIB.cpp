#include "gif/DIB.h"

#include <new>

#include "gif/GIFException.h"
#include "gif/GIFUtils.h"
#include "io/MemoryStream.h"

namespace {
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

TDIBWriter::TDIBWriter(TBitmap& target, const TLogPalette& palette, int32_t height, int32_t width, TPixelFormat format)
    : target_(target), palette_(palette), height_(height), width_(width) {
  if (format != TPixelFormat::pf8bit && format != TPixelFormat::pf24bit) RaiseGIFError("Unsupported PixelFormat");
  if (width == 0 || height == 0) RaiseGIFError("Invalid image dimensions");
  bitsPerPixel_ = format == TPixelFormat::pf8bit ? 8 : 24;
  rowSize_ = AlignedRowSize(width, bitsPerPixel_, 32);
}

void TDIBWriter::Build() {
  headerSize_ = 40 + (bitsPerPixel_ == 8 ? 1024 : 0);
  const uint64_t pixelBytes = uint64_t(rowSize_) * uint64_t(std::abs(height_));
  try {
    dib_.assign(size_t(14 + headerSize_ + pixelBytes), 0);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Failed to allocate memory for GIF DIB");
  }
  uint8_t* file = dib_.data();
  file[0] = 'B', file[1] = 'M';
  Put32(file + 2, uint32_t(dib_.size()));
  Put32(file + 10, 14 + headerSize_);
  uint8_t* info = file + 14;
  Put32(info, 40);
  Put32(info + 4, uint32_t(width_));
  Put32(info + 8, uint32_t(height_));
  info[12] = 1;
  info[14] = static_cast<uint8_t>(bitsPerPixel_);
  if (bitsPerPixel_ == 8) {
    Put32(info + 32, 256);
    Put32(info + 36, uint32_t(std::min<size_t>(palette_.size(), 256)));
    for (size_t i = 0; i < palette_.size() && i < 256; ++i) {
      uint8_t* quad = info + 40 + i * 4;
      quad[0] = palette_[i].Blue, quad[1] = palette_[i].Green, quad[2] = palette_[i].Red;
    }
  }
}

uint8_t* TDIBWriter::ScanLine(int32_t row) {
  if (dib_.empty()) Build();
  if (row < 0 || row >= std::abs(height_)) throw EInvalidGraphicOperation("Scan line index out of range");
  const int32_t stored = height_ > 0 ? height_ - row - 1 : row;
  return dib_.data() + 14 + headerSize_ + size_t(stored) * rowSize_;
}

void TDIBWriter::Commit() {
  if (dib_.empty()) return;
  TMemoryStream stream(std::move(dib_));
  dib_.clear();
  target_.LoadFromStream(stream);
}
