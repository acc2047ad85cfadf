#include "gif/GIFEncoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "gif/GIFException.h"
#include "gif/GIFUtils.h"

namespace {
thread_local std::unique_ptr<TLZWTable> spareTable;

// How many pixels from `from` on have the value `pixel`.
size_t RunLength(const uint8_t* from, const uint8_t* end, uint8_t pixel) {
  static_assert(std::endian::native == std::endian::little, "the first differing byte is the lowest");
  const uint64_t repeated = 0x0101010101010101ull * pixel;
  const uint8_t* p = from;
  for (; end - p >= 8; p += 8) {
    uint64_t bytes;
    std::memcpy(&bytes, p, 8);
    if (const uint64_t differing = bytes ^ repeated) return size_t(p - from) + size_t(std::countr_zero(differing) / 8);
  }
  while (p < end && *p == pixel) ++p;
  return size_t(p - from);
}

// Whether the four pixels after `p` repeat it: worth crossing as a run.
bool RunFollows(const uint8_t* p, const uint8_t* end) {
  if (end - p < 5) return false;
  uint32_t next;
  std::memcpy(&next, p + 1, 4);
  return next == 0x01010101u * *p;
}
}  // namespace

TLZWTable::TLZWTable()
    : codes_(size_t(256) << 12), extended_(size_t(4096) * kWordsPerRow), runCodes_(new uint16_t[size_t(256) << 12]) {
  for (int pixel = 0; pixel < 256; ++pixel) {
    runCodes_[size_t(pixel) << 12 | 1] = static_cast<uint16_t>(pixel);
    rows_[size_t(pixel)] = &codes_[Index(0, pixel)];
  }
  Clear();
}

std::unique_ptr<TLZWTable> TLZWTable::Take() {
  // A nested save (from a progress handler) finds no spare and makes its own.
  return spareTable ? std::move(spareTable) : std::make_unique<TLZWTable>();
}

void TLZWTable::Return(std::unique_ptr<TLZWTable> table) {
  table->Clear();
  spareTable = std::move(table);
}

const uint8_t* TLZWTable::Walk(const uint8_t* p, const uint8_t* end, int colorCount, TWalk& walk) {
  // Stopped at an unknown string with a code left for it: a run follows.
  auto follow = colorCount > 255 ? &TLZWTable::FollowStrings<true> : &TLZWTable::FollowStrings<false>;
  while ((p = (this->*follow)(p, end, colorCount, walk)) < end && *p < colorCount && walk.nextCode <= 4094)
    p = CrossRun(p, end, walk) + 1;
  return p;
}

template <bool kEveryByteFits>
const uint8_t* TLZWTable::FollowStrings(const uint8_t* p, const uint8_t* end, int colorCount, TWalk& walk) {
  // Locals throughout, and no calls: the compiler keeps them all in registers.
  uint16_t* const* const rows = rows_.data();
  uint64_t* const extended = extended_.data();
  uint16_t* found = walk.found + walk.foundCount;
  // A found string's code goes straight into the next look-up's address, which waits on it:
  // unsigned, it indexes the pixel's row, found beforehand, with no sign extension between.
  unsigned prefix = unsigned(walk.prefix);
  size_t nextCode = size_t(walk.nextCode);
  for (; p < end; ++p) {
    const unsigned pixel = *p;
    if (!kEveryByteFits && pixel >= unsigned(colorCount)) break;
    uint64_t& word = extended[prefix * kWordsPerRow + (pixel >> 6)];
    const uint64_t bit = Bit(int(pixel));
    uint16_t* const row = rows[pixel];
    uint16_t& code = row[prefix];
    if (word & bit) {
      prefix = code;
      continue;
    }
    if (nextCode > 4094 || RunFollows(p, end)) break;
    *found++ = static_cast<uint16_t>(prefix);
    word |= bit;
    code = static_cast<uint16_t>(nextCode);
    EmptyRowsAhead(extended, nextCode);
    ++nextCode;
    prefix = pixel;
  }
  walk = {int(prefix), int(nextCode), walk.found, int(found - walk.found)};
  return p;
}

const uint8_t* TLZWTable::CrossRun(const uint8_t* p, const uint8_t* end, TWalk& walk) {
  const int pixel = *p;
  walk.found[walk.foundCount++] = static_cast<uint16_t>(walk.prefix);
  Add(walk.prefix, pixel, walk.nextCode++);
  walk.prefix = pixel;
  uint16_t* const runs = &runCodes_[size_t(pixel) << 12];
  size_t left = RunLength(p + 1, end, *p), known = runsKnown_[size_t(pixel)];  // left: the run's pixels after p
  for (;;) {
    // The repeats the walk added a pixel at a time.
    for (int code; known <= left && (code = Find(runs[known], pixel)) != 0; ++known)
      runs[known + 1] = static_cast<uint16_t>(code);
    if (left < known) {
      walk.prefix = runs[1 + left];
      p += left;
      break;
    }
    // The longest known repeat, then an unknown one.
    walk.prefix = runs[known];
    p += known - 1, left -= known - 1;
    if (walk.nextCode > 4094) break;
    walk.found[walk.foundCount++] = static_cast<uint16_t>(walk.prefix);
    Add(walk.prefix, pixel, walk.nextCode);
    runs[++known] = static_cast<uint16_t>(walk.nextCode++);
    walk.prefix = pixel;
    ++p, --left;
    if (left == 0) break;
  }
  runsKnown_[size_t(pixel)] = static_cast<uint16_t>(known);
  return p;
}

void TGIFEncoder::Encode(TStream& stream, int bitsPerPixel, int colorCount, const uint8_t* pixels, bool interlaced,
                         int height, int width) {
  bitsPerPixel_ = std::max(bitsPerPixel, 2);
  colorCount_ = colorCount;
  initialBitsPerCode_ = bitsPerPixel_ + 1;
  WriteByte(stream, static_cast<uint8_t>(bitsPerPixel_));
  bitsPerCode_ = initialBitsPerCode_;
  maxCode_ = (1 << bitsPerCode_) - 1;
  clearCode_ = 1 << bitsPerPixel_;
  endCode_ = clearCode_ + 1;
  firstFreeCode_ = clearCode_ + 2;
  pixels_ = pixels;
  width_ = width;
  height_ = height;
  interlaced_ = interlaced;
  writer_ = std::make_unique<TGIFWriter>(stream);
  writer_->OnWarning = OnWarning;
  packer_ = {writer_.get()};
  if (pixels && width > 0 && height > 0) Compress();
  EmitCode(endCode_);
  packer_.Finish();
  writer_->Flush();
  writer_.reset();
  WriteByte(stream, 0);
}

void TGIFEncoder::TCodePacker::PutAll(const uint16_t* codes, int count, int width) {
  // The whole bytes of the bits left go first, so that fewer than 8 bits wait.
  for (; pending >= 8; pending -= 8, bucket >>= 8) writer->WriteByte(static_cast<uint8_t>(bucket));
  // Four codes at a time: joined on their own, put after the bits waiting, and written as 8
  // bytes of which only the whole ones count. A branch per code on whether a word is full
  // would be mispredicted often. A batch of codes of 12 bits or fewer fills 1015 bytes at
  // most, and the last 8 bytes written reach no further than 1022.
  std::array<uint8_t, 1024> bytes;
  constexpr int kCodesPerBatch = int(bytes.size() - 8) * 8 / 12 / 4 * 4;
  const int width2 = 2 * width, width3 = 3 * width, width4 = 4 * width;
  for (int at = 0; at < count; at += kCodesPerBatch) {
    // Locals throughout, as stores into the byte array could otherwise alias them.
    uint64_t bits = bucket;
    int bitCount = pending;
    uint8_t* out = bytes.data();
    const int last = std::min(count, at + kCodesPerBatch);
    int i = at;
    for (; i + 4 <= last; i += 4) {
      const uint64_t four = uint64_t(codes[i]) | uint64_t(codes[i + 1]) << width |
                            uint64_t(codes[i + 2]) << width2 | uint64_t(codes[i + 3]) << width3;
      bits |= four << bitCount;
      bitCount += width4;
      const uint8_t word[8] = {uint8_t(bits),       uint8_t(bits >> 8),  uint8_t(bits >> 16), uint8_t(bits >> 24),
                               uint8_t(bits >> 32), uint8_t(bits >> 40), uint8_t(bits >> 48), uint8_t(bits >> 56)};
      std::memcpy(out, word, 8);
      const int whole = bitCount >> 3;
      out += whole, bits >>= whole * 8, bitCount &= 7;
    }
    for (; i < last; ++i) {
      bits |= uint64_t(codes[i]) << bitCount;
      for (bitCount += width; bitCount >= 8; bitCount -= 8, bits >>= 8) *out++ = static_cast<uint8_t>(bits);
    }
    bucket = bits, pending = bitCount;
    writer->Write(bytes.data(), static_cast<int32_t>(out - bytes.data()));
  }
}

bool TGIFEncoder::TPixelRuns::Next(const uint8_t*& begin, const uint8_t*& end) {
  const TGIFEncoder& e = encoder_;
  if (!e.interlaced_) {
    begin = e.pixels_, end = e.pixels_ + size_t(e.width_) * e.height_;
    return pass_++ == 0;
  }
  static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  while (row_ >= e.height_) {
    if (++pass_ > 3) return false;
    row_ = kStart[pass_];
  }
  begin = e.pixels_ + size_t(row_) * e.width_, end = begin + e.width_;
  row_ += kStep[pass_];
  return true;
}

void TGIFEncoder::Clear() {
  justCleared_ = true;
  EmitCode(clearCode_);
}

void TLZWEncoder::EmitCode(int code) { Emit(code); }

void TLZWEncoder::Compress() {
  Clear();
  std::unique_ptr<TLZWTable> table = TLZWTable::Take();
  // The table's walk gathers codes, packed afterwards: bytes stored through the writer could
  // alias anything, which would keep the walk's state in memory.
  std::array<uint16_t, 4096> found;
  TLZWTable::TWalk walk{-1, firstFreeCode_, found.data(), 0};
  TCodePacker packer = packer_;
  int width = bitsPerCode_, maxCode = maxCode_, packedCode = walk.nextCode;  // the next free code at found[0]
  auto widen = [&](int nextCode) {
    if (nextCode > maxCode) {
      ++width;
      maxCode = width == 12 ? 4096 : (1 << width) - 1;
    }
  };
  auto pack = [&] {
    // The codes up to the one after which the codes widen share a width.
    for (int at = 0, count; at < walk.foundCount; at += count) {
      count = std::min(walk.foundCount - at, maxCode + 2 - packedCode);
      packer.PutAll(found.data() + at, count, width);
      packedCode += count;
      widen(packedCode - 1);
    }
    walk.foundCount = 0;
  };
  const uint8_t *begin, *end;
  for (TPixelRuns runs(*this); runs.Next(begin, end);) {
    const uint8_t* p = begin;
    if (walk.prefix < 0 && p < end) walk.prefix = CheckedPixel(*p++);
    while ((p = table->Walk(p, end, colorCount_, walk)) < end) {
      pack();  // the codes before a pixel outside the table reach the writer, as they would one by one
      const int pixel = CheckedPixel(*p++);
      packer.Put(walk.prefix, width);
      widen(walk.nextCode);
      packer.Put(clearCode_, width);
      width = initialBitsPerCode_;
      maxCode = (1 << width) - 1;
      table->Clear();
      walk.nextCode = packedCode = clearCode_ + 2;
      walk.prefix = pixel;
    }
  }
  pack();
  TLZWTable::Return(std::move(table));
  packer_ = packer;
  bitsPerCode_ = width, maxCode_ = maxCode, firstFreeCode_ = walk.nextCode;
  Emit(walk.prefix);
}

void TRLEEncoder::Clear() {
  bumpThreshold_ = initialBumpThreshold_;
  clearThreshold_ = initialClearThreshold_;
  codeCount_ = 0;
  runTableMax_ = 0;
  TGIFEncoder::Clear();
  bitsPerCode_ = initialBitsPerCode_;
}

void TRLEEncoder::EmitPlain(int code) {
  justCleared_ = false;
  EmitCode(code);
  ++codeCount_;
  if (codeCount_ == bumpThreshold_) {
    bumpThreshold_ += 1 << bitsPerCode_;
    ++bitsPerCode_;
  }
  if (codeCount_ == clearThreshold_) Clear();
}

int TRLEEncoder::TriangleCost(int count) const {
  const int triangle = maxCodes_ * (maxCodes_ + 1) / 2;
  int cost = (count / triangle) * maxCodes_;
  const int rest = count % triangle;
  if (rest > 0) {
    int m = static_cast<int>(std::sqrt(2.0 * rest));
    while (m > 0 && m * (m + 1) >= 2 * rest) --m;
    while (m * (m + 1) < 2 * rest) ++m;
    cost += m;
  }
  return cost;
}

void TRLEEncoder::RestoreClearThreshold() {
  clearThreshold_ = initialClearThreshold_;
  if (codeCount_ >= clearThreshold_) Clear();
}

void TRLEEncoder::FlushFromClear(int length) {
  clearThreshold_ = maxCodes_;
  runTablePixel_ = runPixel_;
  for (int step = 1; length > 0;) {
    if (step == 1) {
      EmitPlain(runPixel_);
      runTableMax_ = 1;
      length -= 1;
    } else if (length >= step) {
      EmitPlain(firstFreeCode_ + step - 2);
      runTableMax_ = step;
      length -= step;
    } else {
      ++runTableMax_;
      EmitPlain(length == 1 ? runPixel_ : firstFreeCode_ + length - 2);
      break;
    }
    step = codeCount_ == 0 ? 1 : step + 1;
  }
  RestoreClearThreshold();
}

void TRLEEncoder::FlushWithTable(int length) {
  int repeats = length / runTableMax_;
  int rest = length % runTableMax_;
  int extra = rest > 0 ? 1 : 0;
  if (codeCount_ + repeats + extra > maxCodes_) {
    repeats = maxCodes_ - codeCount_;
    rest = length - repeats * runTableMax_;
    extra = 1 + TriangleCost(rest);
  }
  if (1 + TriangleCost(length) < repeats + extra) {
    Clear();
    FlushFromClear(length);
    return;
  }
  clearThreshold_ = maxCodes_;
  for (int i = 0; i < repeats; ++i) EmitPlain(firstFreeCode_ + runTableMax_ - 2);
  if (rest > 0) {
    if (justCleared_)
      FlushFromClear(rest);
    else
      EmitPlain(rest == 1 ? runPixel_ : firstFreeCode_ + rest - 2);
  }
  RestoreClearThreshold();
}

void TRLEEncoder::FlushRun(int length) {
  if (length == 1) {
    EmitPlain(runPixel_);
  } else if (justCleared_) {
    FlushFromClear(length);
  } else if (runTableMax_ > 1 && runTablePixel_ == runPixel_) {
    FlushWithTable(length);
  } else if (1 + TriangleCost(length) < length) {
    Clear();
    FlushFromClear(length);
  } else {
    for (int i = 0; i < length; ++i) EmitPlain(runPixel_);
  }
}

void TRLEEncoder::Compress() {
  initialBumpThreshold_ = clearCode_ - 1;
  initialClearThreshold_ = bitsPerPixel_ <= 3 ? 9 : clearCode_ - 2;
  maxCodes_ = 4095 - firstFreeCode_;
  Clear();
  runPixel_ = -1;
  int length = 0;
  const uint8_t *begin, *end;
  for (TPixelRuns runs(*this); runs.Next(begin, end);)
    for (const uint8_t* p = begin; p < end; ++p) {
      const int pixel = CheckedPixel(*p);
      if (length > 0 && pixel != runPixel_) {
        FlushRun(length);
        length = 0;
      }
      if (pixel == runPixel_ && length > 0) {
        ++length;
      } else {
        runPixel_ = pixel;
        length = 1;
      }
    }
  if (length > 0) FlushRun(length);
}
