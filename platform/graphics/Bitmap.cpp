/*
 * Implements an in-memory bitmap whose pixels sit in one zero-filled byte vector of rows padded to
 * 32 bits, reached through ScanLine. Allocate sizes that vector, and every change of size, format
 * or loaded data ends in it. SetSize and SetPixelFormat first snapshot the bitmap with Assign,
 * then copy or convert from the snapshot. Saving and loading map the rows to the bottom-up BMP
 * layout.
 */
#include "graphics/Bitmap.h"

#include <cstring>
#include <limits>

#include "graphics/Canvas.h"
#include "rt/StandardErrors.h"

namespace {

// Upper bound on width times height, checked in Allocate; the product is formed in 64 bits, so it
// cannot wrap before the check.
constexpr uint32_t kMaxPixels = 1u << 28;

// For 1 bit, black and white; for 4 bits, the 16 colours below; for 8 bits, those 16, then 216
// cube colours in steps of 51, then grays i * 10 for i = 1 to 24, making exactly 256.
TLogPalette StandardPalette(int bits) {
  TLogPalette palette;
  if (bits == 1) return {{0, 0, 0, 0}, {255, 255, 255, 0}};
  // The 16 colours of the classic display adapter, then a 6 x 6 x 6 cube and grays.
  static const uint8_t vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                     {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                     {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                     {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  for (auto& c : vga) palette.push_back({c[0], c[1], c[2], 0});
  if (bits == 4) return palette;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) palette.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 0});
  for (int i = 1; palette.size() < 256; ++i) palette.push_back({uint8_t(i * 10), uint8_t(i * 10), uint8_t(i * 10), 0});
  return palette;
}

// Manhattan distance over red, green and blue. The strict comparison keeps the first of equally
// near entries, and an empty palette gives 0.
int NearestEntry(const TLogPalette& palette, TColor color) {
  int best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (size_t i = 0; i < palette.size(); ++i) {
    const int d = std::abs(palette[i].Red - RedOf(color)) + std::abs(palette[i].Green - GreenOf(color)) +
                  std::abs(palette[i].Blue - BlueOf(color));
    if (d < bestDistance) bestDistance = d, best = static_cast<int>(i);
  }
  return best;
}

// Four-bit pixels put even x in the high nibble, so x = 3 sets the low nibble of row[1]. One-bit
// pixels go most significant bit first, so x = 10 is mask 0x20 of row[1]. Other depths write
// nothing.
void SetIndex(uint8_t* row, int32_t x, int bits, int index) {
  switch (bits) {
    case 8: row[x] = static_cast<uint8_t>(index); break;
    case 4: row[x / 2] = static_cast<uint8_t>(x % 2 ? (row[x / 2] & 0xF0) | index : (row[x / 2] & 0x0F) | (index << 4)); break;
    case 1: row[x / 8] = static_cast<uint8_t>(index ? row[x / 8] | (0x80 >> (x % 8)) : row[x / 8] & ~(0x80 >> (x % 8))); break;
  }
}

uint32_t ReadLE(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

void PutLE(std::vector<uint8_t>& out, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

int BitsOfPixelFormat(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit: return 16;
    case TPixelFormat::pf32bit: return 32;
    default: return 24;
  }
}

TBitmap::TBitmap(int32_t width, int32_t height, TPixelFormat format) : format_(format) { SetSize(width, height); }

void TBitmap::Allocate() {
  if (width_ < 0 || height_ < 0 || uint64_t(width_) * uint64_t(height_) > kMaxPixels)
    throw EInvalidGraphicOperation("Invalid bitmap size");
  // Bits per row, rounded up to a multiple of 32 and given in bytes: 10 pixels at 24 bits is 240
  // bits, rounded to 256, so 32 bytes.
  rowSize_ = static_cast<int32_t>(((int64_t(width_) * BitsOfPixelFormat(format_) + 31) & ~31) / 8);
  bits_.assign(size_t(rowSize_) * height_, 0);
}

void TBitmap::SetSize(int32_t width, int32_t height) {
  if (width == width_ && height == height_ && !bits_.empty()) return;
  TBitmap old;
  old.Assign(*this);
  width_ = width;
  height_ = height;
  Allocate();
  const int32_t copyRows = std::min(height_, old.height_);
  const int32_t copyBytes = std::min(rowSize_, old.rowSize_);
  for (int32_t y = 0; y < copyRows; ++y) std::memcpy(ScanLine(y), old.ScanLine(y), copyBytes);
}

void TBitmap::SetPalette(const TLogPalette& palette) { palette_ = palette; }

uint8_t* TBitmap::ScanLine(int32_t row) {
  if (row < 0 || row >= height_) throw EInvalidGraphicOperation("Scan line index out of range");
  return bits_.data() + size_t(row) * rowSize_;
}

const uint8_t* TBitmap::ScanLine(int32_t row) const { return const_cast<TBitmap*>(this)->ScanLine(row); }

TColor TBitmap::PixelColor(int32_t x, int32_t y) const {
  const uint8_t* row = ScanLine(y);
  const int bits = BitsOfPixelFormat(format_);
  if (bits >= 24) {
    const uint8_t* p = row + x * (bits / 8);
    return RGBColor(p[2], p[1], p[0]);
  }
  // Indexes are read in the same nibble and bit order that SetIndex writes; an index past the end
  // of the palette reads as 0.
  int index = bits == 8 ? row[x] : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15 : (row[x / 8] >> (7 - x % 8)) & 1;
  if (size_t(index) >= palette_.size()) return 0;
  const TPaletteEntry& e = palette_[index];
  return RGBColor(e.Red, e.Green, e.Blue);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == TPixelFormat::pfDevice || format == TPixelFormat::pf15bit || format == TPixelFormat::pf16bit)
    format = TPixelFormat::pf24bit;
  if (format == format_) return;
  // The conversion loop reads pixels from this snapshot, because Allocate replaces the buffer
  // before it.
  TBitmap old;
  old.Assign(*this);
  format_ = format;
  const int bits = BitsOfPixelFormat(format);
  // A palette that has entries and fits the depth is kept, so 16 entries stay at 8 bits; otherwise
  // the standard palette of that depth replaces it. True colour drops the palette.
  if (bits <= 8 && (palette_.empty() || palette_.size() > (1u << bits))) palette_ = StandardPalette(bits);
  if (bits > 8) palette_.clear();
  Allocate();
  for (int32_t y = 0; y < height_; ++y) {
    uint8_t* row = ScanLine(y);
    for (int32_t x = 0; x < width_; ++x) {
      const TColor c = old.PixelColor(x, y);
      if (bits >= 24) {
        uint8_t* p = row + x * (bits / 8);
        p[0] = BlueOf(c), p[1] = GreenOf(c), p[2] = RedOf(c);
      } else {
        SetIndex(row, x, bits, NearestEntry(palette_, c));
      }
    }
  }
}

void TBitmap::Assign(const TBitmap& source) {
  if (&source == this) return;
  width_ = source.width_;
  height_ = source.height_;
  format_ = source.format_;
  rowSize_ = source.rowSize_;
  palette_ = source.palette_;
  bits_ = source.bits_;
}

void TBitmap::SaveToStream(TStream& stream) {
  const int bits = BitsOfPixelFormat(format_);
  // The colour table holds 4 bytes for each of the 2^bits entries. At 8 bits it takes 1024 bytes,
  // so pixel data starts at 14 + 40 + 1024 = 1078.
  const uint32_t tableSize = bits <= 8 ? 4u << bits : 0;
  const uint32_t offset = 14 + 40 + tableSize;
  std::vector<uint8_t> out;
  out.push_back('B'), out.push_back('M');
  PutLE(out, offset + uint32_t(bits_.size()), 4);
  PutLE(out, 0, 4);
  PutLE(out, offset, 4);
  // A positive height marks the rows as bottom-up, so the loop below writes the last scan line
  // first.
  for (uint32_t v : {40u, uint32_t(width_), uint32_t(height_)}) PutLE(out, v, 4);
  PutLE(out, 1, 2);
  PutLE(out, bits, 2);
  // Compression, image size and both resolutions are 0. Colours used is the full table size and
  // colours important is the palette's size.
  for (uint32_t v : {0u, 0u, 0u, 0u, bits <= 8 ? 1u << bits : 0u, uint32_t(palette_.size())}) PutLE(out, v, 4);
  for (uint32_t i = 0; i < tableSize / 4; ++i) {
    const TPaletteEntry e = i < palette_.size() ? palette_[i] : TPaletteEntry{};
    out.insert(out.end(), {e.Blue, e.Green, e.Red, 0});
  }
  for (int32_t y = height_ - 1; y >= 0; --y) out.insert(out.end(), ScanLine(y), ScanLine(y) + rowSize_);
  stream.WriteBuffer(out.data(), static_cast<int32_t>(out.size()));
}

void TBitmap::LoadFromStream(TStream& stream) {
  uint8_t head[54];
  stream.ReadBuffer(head, sizeof head);
  if (head[0] != 'B' || head[1] != 'M' || ReadLE(head + 14, 4) < 40) throw EInvalidGraphic("Bitmap image is not valid");
  const int32_t width = static_cast<int32_t>(ReadLE(head + 18, 4));
  const int32_t rawHeight = static_cast<int32_t>(ReadLE(head + 22, 4));
  const int bits = static_cast<int>(ReadLE(head + 28, 2));
  const uint32_t compression = ReadLE(head + 30, 4);
  uint32_t colorsUsed = ReadLE(head + 46, 4);
  const TPixelFormat formats[] = {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                                  TPixelFormat::pf24bit, TPixelFormat::pf32bit};
  const int formatBits[] = {1, 4, 8, 24, 32};
  int which = -1;
  for (int i = 0; i < 5; ++i)
    if (formatBits[i] == bits) which = i;
  // Only uncompressed 1, 4, 8, 24 and 32-bit data is loaded. The smallest height is refused
  // because negating it below would overflow.
  if (which < 0 || compression != 0 || width < 0 || rawHeight == std::numeric_limits<int32_t>::min())
    throw EInvalidGraphic("Bitmap image is not valid");
  stream.Seek(int64_t(ReadLE(head + 14, 4)) - 40, SeekOrigin::Current);
  if (bits <= 8 && (colorsUsed == 0 || colorsUsed > (1u << bits))) colorsUsed = 1u << bits;
  TLogPalette palette;
  for (uint32_t i = 0; bits <= 8 && i < colorsUsed; ++i) {
    uint8_t q[4];
    stream.ReadBuffer(q, 4);
    palette.push_back({q[2], q[1], q[0], 0});
  }
  // Moves from the end of the table to the pixel offset. With offset 1078, a 40-byte header and
  // 256 entries, the move is 1078 - (14 + 40 + 1024) = 0.
  stream.Seek(int64_t(ReadLE(head + 10, 4)) - int64_t(14 + ReadLE(head + 14, 4) + palette.size() * 4), SeekOrigin::Current);
  width_ = width;
  height_ = rawHeight < 0 ? -rawHeight : rawHeight;
  format_ = formats[which];
  palette_ = palette;
  Allocate();
  // A negative height means top-down rows, read in order; otherwise file row i becomes scan line
  // height - 1 - i.
  for (int32_t i = 0; i < height_; ++i) stream.ReadBuffer(ScanLine(rawHeight < 0 ? i : height_ - 1 - i), rowSize_);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) { canvas.StretchDraw(rect, *this); }
