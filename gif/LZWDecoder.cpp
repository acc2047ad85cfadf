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
constexpr int kStackSize = 8192;
constexpr int kNoPixel = -1;  // data ended (or was cut short)

// The whole state of one decode; lives on the caller's stack.
//
// Pixels go to one buffer in decoding order. Every string of the table was written to
// that buffer once (a new entry is the previous string and the first pixel after it), so a
// code's pixels are copied from where its string last stood instead of walking its
// prefixes. That holds while every code names an entry already made or the next one; a
// code beyond that (corrupt data) leaves entries whose strings change later, and until
// the next clear code the codes are then walked through the prefix table.
class LZWReader {
 public:
  LZWReader(TGIFSubImage& frame, TStream& stream, int minimumCodeSize)
      : frame_(frame), stream_(stream), minimum_(minimumCodeSize) {
    clear_ = 1 << minimum_;
    end_ = clear_ + 1;
    ResetTable();
  }

  // Fills `out` with up to `total` pixels, as many as Decoded() tells, also when it raises.
  // Stops at the end code, at the end of the data, or when the buffer is full. Up to seven
  // bytes after the pixels decoded may be overwritten.
  void Decode(uint8_t* __restrict out, size_t total) {
    size_t& n = decoded_;
    for (int code = clear_;;) {  // decoding always starts with a table reset
      if (code == clear_) {
        ResetTable();
        do code = ReadCode();
        while (code == clear_);
        if (code < 0 || code == end_) return;
        if (code > end_) RaiseGIFError("Invalid GIF data");
        firstCode_ = oldCode_ = code;
        previousStart_ = n;
        previousLength_ = 1;
        out[n++] = static_cast<uint8_t>(code);
      } else {
        const size_t length = sound_ && code <= maxCode_ ? CopyString(code, out, n, total) : WalkString(code, out, n, total);
        if (length >= total - n) {
          n = total;
          return;
        }
        if (maxCode_ < kMaxCodes) AddEntry(n, length);
        oldCode_ = code;
        n += length;
      }
      if (n == total) return;
      code = ReadCode();
      if (code < 0 || code == end_) return;
    }
  }

  size_t Decoded() const { return decoded_; }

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
  void ResetTable() {
    for (int i = 0; i < kMaxCodes; ++i) {
      suffix_[i] = static_cast<uint8_t>(i < clear_ ? i : 0);
      prefix_[i] = 0;
    }
    codeSize_ = minimum_ + 1;
    limit_ = 2 * clear_;
    maxCode_ = clear_ + 2;
    sound_ = true;
  }

  // The pixels of a code of the table, or of the next code (the previous string and its
  // first pixel), at out[n]; as many of them as fit below `total`.
  size_t CopyString(int code, uint8_t* __restrict out, size_t n, size_t total) {
    if (code < clear_) {
      out[n] = static_cast<uint8_t>(code);
      firstCode_ = code;
      return 1;
    }
    const bool next = code == maxCode_;
    const size_t from = next ? previousStart_ : start_[code];
    const size_t length = next ? previousLength_ + 1 : length_[code];
    const size_t count = std::min(length, total - n);
    Copy(out + n, out + from, count, total - n);
    firstCode_ = out[from];
    return length;
  }

  // Copies forward byte for byte as far as its result goes: the source may run into the
  // bytes written (the next code repeats the previous string's first pixel). Eight bytes
  // at a time when the source lies at least eight bytes back and the buffer has room.
  static void Copy(uint8_t* to, const uint8_t* from, size_t count, size_t room) {
    if (to - from >= 8 && count + 8 <= room) {
      for (size_t i = 0; i < count; i += 8) std::memcpy(to + i, from + i, 8);
      return;
    }
    for (size_t i = 0; i < count; ++i) to[i] = from[i];
  }

  // The pixels of a code through the prefix table, as the table stands now.
  size_t WalkString(int code, uint8_t* __restrict out, size_t n, size_t total) {
    sound_ = false;
    int top = 0;
    auto push = [&](int value) {
      if (top >= kStackSize) RaiseGIFError("Circular decoder table entry");
      stack_[top++] = static_cast<uint8_t>(value);
    };
    if (code >= maxCode_) {
      push(firstCode_);
      code = oldCode_;
    }
    while (code >= clear_) {
      push(suffix_[code]);
      if (prefix_[code] == code) RaiseGIFError("Circular decoder table entry");
      code = prefix_[code];
    }
    firstCode_ = suffix_[code];
    push(firstCode_);
    const size_t length = size_t(top);
    for (size_t i = 0; i < length && n + i < total; ++i) out[n + i] = stack_[--top];
    return length;
  }

  // The entry of the previous string and the first pixel of the one just written at out[n].
  void AddEntry(size_t n, size_t length) {
    prefix_[maxCode_] = static_cast<uint16_t>(oldCode_);
    suffix_[maxCode_] = static_cast<uint8_t>(firstCode_);
    start_[maxCode_] = previousStart_;
    length_[maxCode_] = static_cast<uint16_t>(previousLength_ + 1);
    ++maxCode_;
    if (maxCode_ >= limit_ && limit_ < kMaxCodes) {
      limit_ *= 2;
      ++codeSize_;
    }
    previousStart_ = n;
    previousLength_ = length;
  }

  // The next code of `codeSize_` bits, least significant bit first; -1 when the data ends.
  int ReadCode() {
    if (bitCount_ < codeSize_) {
      if (blockLength_ - blockPos_ >= 8) {
        // Eight bytes at once (the format's order is the machine's); the bytes beyond those
        // taken are cleared at the next refill.
        static_assert(std::endian::native == std::endian::little);
        uint64_t word;
        std::memcpy(&word, &block_[blockPos_], 8);
        const int take = (63 - bitCount_) / 8;
        bits_ = (bits_ & ((uint64_t(1) << bitCount_) - 1)) | word << bitCount_;
        blockPos_ += take;
        bitCount_ += take * 8;
      } else if (!Refill()) {
        return kNoPixel;
      }
    }
    const int code = static_cast<int>(bits_ & ((1u << codeSize_) - 1));
    bits_ >>= codeSize_;
    bitCount_ -= codeSize_;
    return code;
  }

  // Takes the bytes left in the sub-block, and the next sub-blocks when needed, one by one
  // until a code is held; false when the data ends first.
  bool Refill() {
    bits_ &= (uint64_t(1) << bitCount_) - 1;
    while (bitCount_ < codeSize_) {
      if (blockPos_ < blockLength_) {
        bits_ |= uint64_t(block_[blockPos_++]) << bitCount_;
        bitCount_ += 8;
        continue;
      }
      if (done_) {
        if (bitCount_ == 0 && !endOfData_) frame_.Warning(&frame_, 1, "Decoder bit buffer under-run");
        return false;
      }
      if (!ReadSubBlock()) return false;
    }
    return true;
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
    blockLength_ = stream_.Read(block_.data(), size);
    blockPos_ = 0;
    if (blockLength_ < size) {
      frame_.Warning(&frame_, 1, "Premature end of data");
      endOfData_ = true;
    }
    return true;
  }

  TGIFSubImage& frame_;
  TStream& stream_;
  int minimum_;
  int clear_, end_;
  int codeSize_ = 0, limit_ = 0, maxCode_ = 0;
  int firstCode_ = 0, oldCode_ = 0;
  bool sound_ = true;
  size_t decoded_ = 0;
  size_t previousStart_ = 0, previousLength_ = 0;
  std::array<uint16_t, kMaxCodes> prefix_;
  std::array<uint8_t, kMaxCodes> suffix_;
  std::array<size_t, kMaxCodes> start_;
  std::array<uint16_t, kMaxCodes> length_;
  std::array<uint8_t, kStackSize> stack_;
  std::array<uint8_t, 255> block_;
  int blockLength_ = 0, blockPos_ = 0;
  uint64_t bits_ = 0;
  int bitCount_ = 0;
  bool zeroLength_ = false, done_ = false, endOfData_ = false;
};

// Puts the pixels decoded in their place. Interlaced rows come in passes from rows 0, 4, 2
// and 1 by steps of 8, 8, 4 and 2. Pixels not reached keep the fill.
void PlaceRows(const LZWReader& reader, TGIFSubImage& frame, const uint8_t* decoded, uint8_t fill) {
  const int width = frame.Width();
  const size_t total = size_t(width) * frame.Height();
  size_t left = reader.Decoded();
  if (!frame.Interlaced()) {
    std::fill(frame.Data() + left, frame.Data() + std::min(left + 7, total), fill);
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
