#include "gif/LZWDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "gif/GIFException.h"
#include "gif/GIFSubImage.h"
#include "gif/GIFUtils.h"

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kStackSize = 8192;
constexpr int kNoPixel = -1;  // data ended (or was cut short)
constexpr int kEndCode = -2;  // the end code was met

// The whole state of one decode; lives on the caller's stack.
class LZWReader {
 public:
  LZWReader(TGIFSubImage& frame, TStream& stream, int minimumCodeSize)
      : frame_(frame), stream_(stream), minimum_(minimumCodeSize) {
    clear_ = 1 << minimum_;
    end_ = clear_ + 1;
    ResetTable();
  }

  int NextPixel() {
    if (top_ > 0) return stack_[--top_];
    return DecodeNextCode();
  }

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
    top_ = 0;
  }

  void Push(int value) {
    if (top_ >= kStackSize) RaiseGIFError("Circular decoder table entry");
    stack_[top_++] = static_cast<uint8_t>(value);
  }

  int DecodeNextCode() {
    for (;;) {
      int code = ReadCode();
      if (code < 0) return code;
      if (code == clear_) {
        ResetTable();
        do code = ReadCode();
        while (code == clear_);
        if (code < 0) return code;
        if (code == end_) return kEndCode;
        if (code > end_) RaiseGIFError("Invalid GIF data");
        firstCode_ = oldCode_ = code;
        return code;
      }
      if (code == end_) return kEndCode;
      const int in = code;
      if (code >= maxCode_) {
        Push(firstCode_);
        code = oldCode_;
      }
      while (code >= clear_) {
        Push(suffix_[code]);
        if (prefix_[code] == code) RaiseGIFError("Circular decoder table entry");
        code = prefix_[code];
      }
      firstCode_ = suffix_[code];
      Push(firstCode_);
      if (maxCode_ < kMaxCodes) {
        prefix_[maxCode_] = static_cast<uint16_t>(oldCode_);
        suffix_[maxCode_] = static_cast<uint8_t>(firstCode_);
        ++maxCode_;
        if (maxCode_ >= limit_ && limit_ < kMaxCodes) {
          limit_ *= 2;
          ++codeSize_;
        }
      }
      oldCode_ = in;
      if (top_ > 0) return stack_[--top_];
    }
  }

  // The next code of `codeSize_` bits, least significant bit first; -1 when the data ends.
  int ReadCode() {
    if (fresh_) {
      fresh_ = false;
      return clear_;
    }
    while (bitCount_ < codeSize_) {
      if (blockPos_ < blockLength_) {
        bits_ |= uint32_t(block_[blockPos_++]) << bitCount_;
        bitCount_ += 8;
        continue;
      }
      if (done_) {
        if (bitCount_ == 0 && !endOfData_) frame_.Warning(&frame_, 1, "Decoder bit buffer under-run");
        return kNoPixel;
      }
      if (!ReadSubBlock()) return kNoPixel;
    }
    const int code = static_cast<int>(bits_ & ((1u << codeSize_) - 1));
    bits_ >>= codeSize_;
    bitCount_ -= codeSize_;
    return code;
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
  std::array<uint16_t, kMaxCodes> prefix_;
  std::array<uint8_t, kMaxCodes> suffix_;
  std::array<uint8_t, kStackSize> stack_;
  int top_ = 0;
  std::array<uint8_t, 255> block_;
  int blockLength_ = 0, blockPos_ = 0;
  uint32_t bits_ = 0;
  int bitCount_ = 0;
  bool fresh_ = true, zeroLength_ = false, done_ = false, endOfData_ = false;
};

void DecodeRows(LZWReader& reader, TGIFSubImage& frame) {
  const int width = frame.Width();
  const int height = frame.Height();
  if (!frame.Interlaced()) {
    uint8_t* p = frame.Data();
    for (size_t n = size_t(width) * height; n > 0; --n) {
      const int pixel = reader.NextPixel();
      if (pixel < 0) return;
      *p++ = static_cast<uint8_t>(pixel);
    }
    return;
  }
  int y = 0, step = 8, pass = 0;
  for (int rows = 0; rows < height; ++rows) {
    uint8_t* row = frame.Scanline(y);
    for (int x = 0; x < width; ++x) {
      const int pixel = reader.NextPixel();
      if (pixel < 0) return;
      row[x] = static_cast<uint8_t>(pixel);
    }
    y += step;
    while (y >= height) {
      if (pass > 0) step /= 2;
      ++pass;
      y = step / 2;
    }
  }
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
  frame.AllocatePixels(static_cast<uint8_t>(frame.Transparent() ? std::max(frame.TransparentIndex(), 0) : 0));
  const int minimumCodeSize = ReadByte(stream);
  if (minimumCodeSize < 0) return;
  if (minimumCodeSize > 11) RaiseGIFError("Invalid GIF data");
  LZWReader reader(frame, stream, minimumCodeSize);
  if (!frame.Empty()) DecodeRows(reader, frame);
  reader.SkipToTerminator();
}
