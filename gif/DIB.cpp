/*
 * Gives row access for colour reduction. The reader reads the source bitmap in place when it
 * already has the wanted format, and otherwise reads a converted copy that it owns. The writer
 * changes nothing when it is constructed. It resizes the target and sets its palette only on the
 * first ScanLine call.
 */
#include "gif/DIB.h"

#include <cstdlib>
#include <new>

#include "gif/GIFException.h"
#include "gif/GIFUtils.h"

TDIBReader::TDIBReader(const TBitmap& bitmap, TPixelFormat format) : bitmap_(&bitmap) {
  // A matching format keeps bitmap_ on the caller's bitmap, which must outlive the reader; no copy
  // is made.
  if (bitmap.PixelFormat() == format) return;
  converted_.Assign(bitmap);
  converted_.SetPixelFormat(format);
  bitmap_ = &converted_;
}

TDIBWriter::TDIBWriter(TBitmap& target, const TLogPalette& palette, int32_t height, int32_t width, TPixelFormat format)
    : target_(target), palette_(palette), height_(height), width_(width), format_(format) {
  if (format != TPixelFormat::pf8bit && format != TPixelFormat::pf24bit) RaiseGIFError("Unsupported PixelFormat");
  if (width == 0 || height == 0) RaiseGIFError("Invalid image dimensions");
  // Each row is padded to a multiple of 32 bits, e.g. width 5 at 8 bits gives 8 bytes.
  rowSize_ = AlignedRowSize(width, format == TPixelFormat::pf8bit ? 8 : 24, 32);
}

void TDIBWriter::Build() {
  TLogPalette table;
  if (format_ == TPixelFormat::pf8bit) {
    // The table always has 256 entries: a shorter palette leaves the rest zeroed (black), and
    // entries past 256 are dropped.
    table.assign(256, TPaletteEntry{});
    for (size_t i = 0; i < palette_.size() && i < table.size(); ++i)
      table[i] = {palette_[i].Red, palette_[i].Green, palette_[i].Blue, 0};
  }
  try {
    target_.SetSize(0, 0);  // nothing of the old pixels is kept or converted
    target_.SetPixelFormat(format_);
    target_.SetSize(width_, std::abs(height_));
  } catch (const std::bad_alloc&) {
    // An allocation failure while resizing is reported as EOutOfMemory instead of std::bad_alloc.
    throw EOutOfMemory("Failed to allocate memory for GIF DIB");
  }
  target_.SetPalette(table);
  built_ = true;
}

uint8_t* TDIBWriter::ScanLine(int32_t row) {
  if (!built_) Build();
  return target_.ScanLine(row);
}
