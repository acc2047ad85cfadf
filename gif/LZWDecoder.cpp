#include "gif/LZWDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "gif/GIFException.h"
#include "gif/GIFSubImage.h"
#include "gif/GIFUtils.h"

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeSize = 12;
constexpr int kStackSize = 8192;

// Codes are read from a buffer of one machine word: 64 bits, or 32 in the 32-bit build,
// where a wider one would take two of its few registers.
using BitWord = std::uintptr_t;
constexpr int kWordBits = int(sizeof(BitWord) * 8);

// Strings are copied eight bytes at a time: on dithered photographs most are one to three
// pixels long, which one copy of a fixed size covers without a loop or a branch on length.
constexpr size_t kChunk = 8;

// The pixel of every literal code (minimum code sizes above 8 keep the low byte), with room
// to read a whole chunk from any of them.
constexpr auto kLiterals = [] {
  std::array<uint8_t, 256 + kChunk> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}();

// A string of the table, as it stands in the pixels decoded. Frames hold at most 65535 x
// 65535 pixels, so a 32-bit offset reaches all of them, and the table stays small enough
// for the first-level cache.
struct Entry {
  uint32_t start;
  uint32_t length;
};

// What decoding changes from code to code. The decoding loop works on a local copy, which
// the compiler keeps in registers (members would be read again after every pixel stored,
// since a byte store may alias them); its slow paths take the copy back first.
struct Cursor {
  BitWord bits = 0;  // bits not yet used, lowest first; above `count`, zero or the bytes at `next`
  int count = 0;
  const uint8_t* next = nullptr;  // the current sub-block's bytes not yet in `bits`
  const uint8_t* end = nullptr;
  int codeSize = 0;  // bits per code: one more once the entries reach 1 << codeSize, up to 12
  int maxCode = 0;   // the entry the next code makes
  size_t n = 0;  // pixels decoded
  int oldCode = 0;
};

// The whole state of one decode; lives on the caller's stack.
//
// Pixels go to one buffer in decoding order. Every string of the table was written to
// that buffer once (a new entry is the previous string and the first pixel after it), so a
// code's pixels are copied from where its string stands instead of walking its prefixes.
// That holds while every code names an entry already made or the next one; a code beyond
// that (corrupt data) leaves entries whose strings change later, and until the next clear
// code the codes are then walked through a prefix table.
class LZWReader {
 public:
  LZWReader(TGIFSubImage& frame, TStream& stream, int minimumCodeSize)
      : frame_(frame), stream_(stream), clear_(1 << minimumCodeSize), end_(clear_ + 1), minimum_(minimumCodeSize) {
    for (int i = 0; i < clear_; ++i) {
      entries_[i] = {uint32_t(i & 0xFF), 1};
      suffix_[i] = static_cast<uint8_t>(i);
    }
  }

  // Fills `out` with up to `total` pixels, as many as Decoded() tells, also when it raises.
  // Stops at the end code, at the end of the data, or when the buffer is full. Up to
  // kChunk - 1 bytes after the pixels decoded may be overwritten.
  void Decode(uint8_t* __restrict out, const size_t total) {
    const int clear = clear_, end = end_;
    Cursor c = c_;
    for (int code = clear;;) {  // decoding always starts with a table reset
      if (code == clear) {
        c.codeSize = minimum_ + 1;
        c.maxCode = clear + 2;
        do code = NextCode(c);
        while (code == clear);
        if (code == end) break;
        if (code > end) {
          c_ = c;
          RaiseGIFError("Invalid GIF data");
        }
        c.oldCode = code;
        MakeNext(c.maxCode, c.n, 1);
        out[c.n++] = static_cast<uint8_t>(code);
        if (c.n == total) break;
      } else if (code <= c.maxCode) {
        const Entry e = entries_[code];
        // Selected without a branch: literals and entries interleave unpredictably.
        const uint8_t* from = (code < clear ? kLiterals.data() : out) + e.start;
        const size_t length = e.length, room = total - c.n;
        // A code naming the entry it makes repeats bytes it is writing, which chunks may do
        // once the string they repeat is a chunk long.
        if (length + kChunk <= room && (code < c.maxCode || length > kChunk)) {
          CopyChunks(out + c.n, from, length);
        } else {
          CopyBytes(out + c.n, from, std::min(length, room));
          if (length >= room) {
            c.n = total;
            break;
          }
        }
        if (c.maxCode < kMaxCodes && ++c.maxCode >= 1 << c.codeSize && c.codeSize < kMaxCodeSize) ++c.codeSize;
        MakeNext(c.maxCode, c.n, length);
        c.oldCode = code;
        c.n += length;
      } else {
        c_ = c;
        const bool more = DecodeThroughPrefixes(code, out, total);
        c = c_;
        if (!more) break;
        code = clear;
        continue;
      }
      code = NextCode(c);
      if (code == end) break;
    }
    c_ = c;
  }

  size_t Decoded() const { return c_.n; }

  // Moves the stream behind the terminator of the image data.
  void SkipToTerminator() {
    if (zeroLength_ || endOfData_) return;
    for (int size = ReadByte(stream_); size > 0; size = ReadByte(stream_)) {
      if (stream_.Position() + size > stream_.Size()) {
        stream_.Seek(0, SeekOrigin::End);
        return;
      }
      stream_.Seek(size, SeekOrigin::Current);
    }
  }

 private:
  // The entry the next code makes, the string just written at `start` and the first pixel
  // after it, is stored before that code is read, as the code may name it. When the table
  // is full, a spare slot takes it.
  void MakeNext(int code, size_t start, size_t length) { entries_[code] = {uint32_t(start), uint32_t(length + 1)}; }

  // A string that ends before `to`, a chunk at a time: what a chunk reads beyond the
  // string's end is written beyond its copy, where the next string goes.
  static void CopyChunks(uint8_t* to, const uint8_t* from, size_t length) {
    size_t i = 0;
    do {
      uint8_t chunk[kChunk];
      std::memcpy(chunk, from + i, kChunk);
      std::memcpy(to + i, chunk, kChunk);
      i += kChunk;
    } while (i < length);
  }

  // Forward byte for byte: the source may run into the bytes written (the next entry
  // repeats the previous string's first pixel after it).
  static void CopyBytes(uint8_t* to, const uint8_t* from, size_t count) {
    for (size_t i = 0; i < count; ++i) to[i] = from[i];
  }

  // The next code of `codeSize` bits, least significant bit first; the end code when the
  // data ends.
  int NextCode(Cursor& c) {
    if (c.count < c.codeSize) {
      if (c.end - c.next >= std::ptrdiff_t(sizeof(BitWord))) {
        // A word at once (the format's order is the machine's): the bytes beyond those
        // taken land where the next word puts the same bytes again.
        static_assert(std::endian::native == std::endian::little);
        BitWord word;
        std::memcpy(&word, c.next, sizeof word);
        c.bits |= word << c.count;
        const int taken = (kWordBits - 1 - c.count) / 8;
        c.next += taken;
        c.count += taken * 8;
      } else {
        c_ = c;
        const bool held = Refill();
        c = c_;
        if (!held) return end_;
      }
    }
    const int code = static_cast<int>(c.bits & ((BitWord(1) << c.codeSize) - 1));
    c.bits >>= c.codeSize;
    c.count -= c.codeSize;
    return code;
  }

  // Takes the bytes left in the sub-block, and the next sub-blocks when a code needs them,
  // one by one; false when the data ends first.
  bool Refill() {
    Cursor& c = c_;
    c.bits &= (BitWord(1) << c.count) - 1;
    for (;;) {
      while (c.next < c.end && c.count <= kWordBits - 8) {
        c.bits |= BitWord(*c.next++) << c.count;
        c.count += 8;
      }
      if (c.count >= c.codeSize) return true;
      if (done_) {
        if (c.count == 0 && !endOfData_) frame_.Warning(&frame_, 1, "Decoder bit buffer under-run");
        return false;
      }
      if (!ReadSubBlock()) return false;
    }
  }

  bool ReadSubBlock() {
    const int size = ReadByte(stream_);
    if (size < 0) {
      done_ = endOfData_ = true;
      return false;
    }
    if (size == 0) {
      zeroLength_ = done_ = true;
      return true;
    }
    const int read = stream_.Read(block_.data(), size);
    c_.next = block_.data();
    c_.end = block_.data() + read;
    if (read < size) {
      frame_.Warning(&frame_, 1, "Premature end of data");
      endOfData_ = true;
    }
    return true;
  }

  // Decodes from `code`, which lies beyond the next entry, through the prefix table until
  // the next clear code; false when decoding ends first.
  bool DecodeThroughPrefixes(int code, uint8_t* out, size_t total) {
    // Entries made so far keep their strings; the ones to come start empty.
    copiedBelow_ = c_.maxCode;
    std::fill(prefix_.begin() + copiedBelow_, prefix_.end(), 0);
    std::fill(suffix_.begin() + copiedBelow_, suffix_.end(), 0);
    firstPixel_ = out[entries_[c_.maxCode].start];
    for (;;) {
      const size_t length = WalkString(code, out, total);
      if (length >= total - c_.n) {
        c_.n = total;
        return false;
      }
      if (c_.maxCode < kMaxCodes) {
        prefix_[c_.maxCode] = static_cast<uint16_t>(c_.oldCode);
        suffix_[c_.maxCode] = firstPixel_;
        if (++c_.maxCode >= 1 << c_.codeSize && c_.codeSize < kMaxCodeSize) ++c_.codeSize;
      }
      c_.oldCode = code;
      c_.n += length;
      code = NextCode(c_);
      if (code == end_) return false;
      if (code == clear_) return true;
    }
  }

  // The pixels of a code through the prefix table as it stands now, at out[n]; as many of
  // them as fit below `total`.
  size_t WalkString(int code, uint8_t* out, size_t total) {
    int top = 0;
    auto push = [&](uint8_t value) {
      if (top >= kStackSize) RaiseGIFError("Circular decoder table entry");
      stack_[top++] = value;
    };
    if (code >= c_.maxCode) {
      push(firstPixel_);
      code = c_.oldCode;
    }
    while (code >= clear_ && code >= copiedBelow_) {
      push(suffix_[code]);
      if (prefix_[code] == code) RaiseGIFError("Circular decoder table entry");
      code = prefix_[code];
    }
    if (code >= clear_) {
      // An entry made before the walk began: its string, pushed from the end.
      const Entry e = entries_[code];
      if (top + e.length > kStackSize) RaiseGIFError("Circular decoder table entry");
      for (size_t i = e.length; i-- > 0;) stack_[top++] = out[e.start + i];
      firstPixel_ = out[e.start];
    } else {
      firstPixel_ = suffix_[code];
      push(firstPixel_);
    }
    const size_t length = size_t(top);
    for (size_t i = 0; i < length && c_.n + i < total; ++i) out[c_.n + i] = stack_[--top];
    return length;
  }

  TGIFSubImage& frame_;
  TStream& stream_;
  const int clear_, end_, minimum_;
  Cursor c_;
  // Literal codes name their pixel in kLiterals, the others a string in the pixels decoded.
  std::array<Entry, kMaxCodes + 1> entries_;
  // The prefix table, filled only once a code lies beyond the next entry.
  int copiedBelow_ = 0;
  uint8_t firstPixel_ = 0;
  std::array<uint16_t, kMaxCodes> prefix_;
  std::array<uint8_t, kMaxCodes> suffix_;
  std::array<uint8_t, kStackSize> stack_;
  std::array<uint8_t, 255> block_;
  bool zeroLength_ = false, done_ = false, endOfData_ = false;
};

// Puts the pixels decoded in their place. Interlaced rows come in passes from rows 0, 4, 2
// and 1 by steps of 8, 8, 4 and 2. Pixels not reached keep the fill.
void PlaceRows(const LZWReader& reader, TGIFSubImage& frame, const uint8_t* decoded, uint8_t fill) {
  const int width = frame.Width();
  const size_t total = size_t(width) * frame.Height();
  size_t left = reader.Decoded();
  if (!frame.Interlaced()) {
    std::fill(frame.Data() + left, frame.Data() + std::min(left + kChunk - 1, total), fill);
    return;
  }
  static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < frame.Height() && left > 0; y += kStep[pass], decoded += width) {
      const size_t count = std::min<size_t>(width, left);
      std::memcpy(frame.Scanline(y), decoded, count);
      left -= count;
    }
}

// Decodes straight into the frame's pixels, or in order into a buffer when interlaced.
void DecodeRows(LZWReader& reader, TGIFSubImage& frame, uint8_t fill) {
  const size_t total = size_t(frame.Width()) * frame.Height();
  std::unique_ptr<uint8_t[]> buffer;
  if (frame.Interlaced()) buffer = std::make_unique_for_overwrite<uint8_t[]>(total);
  uint8_t* const out = buffer ? buffer.get() : frame.Data();
  try {
    reader.Decode(out, total);
  } catch (...) {
    PlaceRows(reader, frame, out, fill);
    throw;
  }
  PlaceRows(reader, frame, out, fill);
}

}  // namespace

uint64_t MaxDecodablePixels(int64_t dataBytes) {
  // The k-th code after a clear takes at least bit_length(k + 1) bits (at most 12) and
  // stands for at most k + 1 pixels (at most 4096); clearing again only starts over.
  int64_t bits = std::max<int64_t>(dataBytes, 0) * 8;
  uint64_t pixels = 0;
  for (int k = 0; k < kMaxCodes; ++k) {
    const int width = std::max(1, static_cast<int>(std::bit_width(unsigned(k + 1))));
    if (bits < width) return pixels;
    bits -= width;
    pixels += k + 1;
  }
  return pixels + uint64_t(bits / 12) * kMaxCodes;
}

void DecodeImageData(TGIFSubImage& frame, TStream& stream) {
  const uint8_t fill = static_cast<uint8_t>(frame.Transparent() ? std::max(frame.TransparentIndex(), 0) : 0);
  frame.AllocatePixels(fill);
  const int minimumCodeSize = ReadByte(stream);
  if (minimumCodeSize < 0) return;
  if (minimumCodeSize > 11) RaiseGIFError("Invalid GIF data");
  LZWReader reader(frame, stream, minimumCodeSize);
  if (!frame.Empty()) DecodeRows(reader, frame, fill);
  reader.SkipToTerminator();
}
