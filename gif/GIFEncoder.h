#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/GIFException.h"
#include "gif/GIFWriter.h"
#include "io/Stream.h"

// The LZW string table indexed directly: the code of the string "prefix code, then pixel"
// sits at pixel << 12 | prefix, and counts only where the prefix's row of `extended_` has
// the pixel's bit. The 128 kB of bits stay in the cache where the 2 MB of codes cannot, so
// a look-up that finds nothing (every other one on a photograph) reads only the bits, and
// the codes need no clearing. Codes' rows are emptied before the codes are added, the roots'
// rows when the table is cleared: only roots and codes added since may be prefixes.
// The strings of one colour repeated are also kept by their length, so that a walk crosses
// a run of that colour a string at a time rather than a pixel at a time.
class TLZWTable {
 public:
  TLZWTable();
  // A cleared table: the one this thread used last, else a new one (4 MB are worth keeping).
  static std::unique_ptr<TLZWTable> Take();
  // Keeps the table for this thread's next frame.
  static void Return(std::unique_ptr<TLZWTable> table);

  // The string's code, 0 when there is none (0 is never a string's code).
  int Find(int prefix, int pixel) const {
    return Word(prefix, pixel) & Bit(pixel) ? codes_[Index(prefix, pixel)] : 0;
  }
  void Add(int prefix, int pixel, int code) {
    Word(prefix, pixel) |= Bit(pixel);
    codes_[Index(prefix, pixel)] = static_cast<uint16_t>(code);
    EmptyRowsAhead(extended_.data(), size_t(code));
  }
  void Clear() {
    std::fill_n(extended_.begin(), kRowsBeforeBatches * kWordsPerRow, 0);
    runsKnown_.fill(1);
  }

  struct TWalk {
    int prefix, nextCode;
    uint16_t* found;  // the codes of the strings that ended, in order
    int foundCount;
  };
  // Follows the pixels from `p` through the known strings. A string not yet known ends the
  // one before: that one's code goes to `found`, and the new string gets the next free code.
  // Stops at `end`, at a pixel not below `colorCount`, and at an unknown string when no code
  // is left for it; returns where it stopped.
  const uint8_t* Walk(const uint8_t* p, const uint8_t* end, int colorCount, TWalk& walk);

 private:
  static constexpr size_t kWordsPerRow = 256 / 64;
  // Codes are added in order: their rows are emptied a batch at a time, ahead of them, which
  // keeps the work off the walk's path; batches of 4 kB measured quicker than smaller ones.
  // Clearing empties the roots' rows, and those of the codes up to the first batch (the
  // first code is at most 258).
  static constexpr size_t kRowsPerBatch = 128, kRowsBeforeBatches = 256 + kRowsPerBatch;
  // As `code` is added: empties the rows of its batch if it starts one.
  static void EmptyRowsAhead(uint64_t* extended, size_t code) {
    if (code % kRowsPerBatch == 0) std::fill_n(&extended[code * kWordsPerRow], kRowsPerBatch * kWordsPerRow, 0);
  }
  static size_t Index(int prefix, int pixel) { return size_t(pixel) << 12 | size_t(prefix); }
  static uint64_t Bit(int pixel) { return uint64_t(1) << (pixel & 63); }
  uint64_t& Word(int prefix, int pixel) { return extended_[size_t(prefix) * kWordsPerRow + size_t(pixel >> 6)]; }
  const uint64_t& Word(int prefix, int pixel) const {
    return extended_[size_t(prefix) * kWordsPerRow + size_t(pixel >> 6)];
  }
  // Walk's steps while no run follows the end of a string: stops there, unlike Walk, before
  // `p`, whose string is unknown. With `kEveryByteFits` (256 colours) pixels are not checked.
  template <bool kEveryByteFits>
  const uint8_t* FollowStrings(const uint8_t* p, const uint8_t* end, int colorCount, TWalk& walk);
  // Ends the string before `p`, whose pixel starts a run, and walks on through the run;
  // returns the run's last pixel.
  const uint8_t* CrossRun(const uint8_t* p, const uint8_t* end, TWalk& walk);

  std::vector<uint16_t> codes_;
  std::vector<uint64_t> extended_;
  // Where each pixel's codes start: loaded rather than computed, so that the compiler leaves
  // the prefix as the only register added on the look-up's path.
  std::array<uint16_t*, 256> rows_;
  // [pixel << 12 | n]: the code of the pixel repeated n times, known for n up to runsKnown_;
  // learnt as runs are crossed, so the walk may have added longer ones since.
  std::unique_ptr<uint16_t[]> runCodes_;
  std::array<uint16_t, 256> runsKnown_;
};

// Writes one frame's pixels as GIF image data: the minimum code size, the codes in
// data sub-blocks, and the terminator.
class TGIFEncoder {
 public:
  virtual ~TGIFEncoder() = default;

  void Encode(TStream& stream, int bitsPerPixel, int colorCount, const uint8_t* pixels, bool interlaced, int height,
              int width);

  // Given to the sub-block writer; the frame passes the picture's warnings on.
  TGIFWarning OnWarning;

 protected:
  // Packs codes least significant bit first into bytes for the sub-block writer, four at
  // a time.
  struct TCodePacker {
    TGIFWriter* writer = nullptr;
    uint64_t bucket = 0;  // the bits not yet written, and nothing above them
    int pending = 0;
    void Put(int code, int width) {
      bucket |= uint64_t(code) << pending;
      pending += width;
      if (pending < 32) return;
      writer->WriteWord(static_cast<uint32_t>(bucket));
      bucket >>= 32, pending -= 32;
    }
    // Puts codes of one width, their bytes gathered before they go to the writer.
    void PutAll(const uint16_t* codes, int count, int width);
    // Writes the bits left, the last byte padded.
    void Finish() {
      for (; pending > 0; pending -= 8, bucket >>= 8) writer->WriteByte(static_cast<uint8_t>(bucket));
      pending = 0;
    }
  };

  virtual void EmitCode(int code) { PutCode(code); }
  void PutCode(int code) { packer_.Put(code, bitsPerCode_); }
  virtual void Clear();
  virtual void Compress() = 0;

  // The stretches of pixels that lie one after the other in the walk order: the whole
  // frame, or each row when interlaced (passes from rows 0, 4, 2 and 1 by steps of 8, 8, 4
  // and 2).
  class TPixelRuns {
   public:
    explicit TPixelRuns(const TGIFEncoder& encoder) : encoder_(encoder) {}
    // The next stretch; false after the last.
    bool Next(const uint8_t*& begin, const uint8_t*& end);

   private:
    const TGIFEncoder& encoder_;
    int pass_ = 0, row_ = 0;
  };
  // The pixel's value; raises "Color not in color table" for one outside the table.
  int CheckedPixel(uint8_t pixel) const {
    if (pixel >= colorCount_) RaiseGIFError("Color not in color table");
    return pixel;
  }

  size_t PixelCount() const { return size_t(width_) * height_; }

  int bitsPerPixel_ = 0;
  int colorCount_ = 0;
  int bitsPerCode_ = 0, initialBitsPerCode_ = 0, maxCode_ = 0;
  int clearCode_ = 0, endCode_ = 0, firstFreeCode_ = 0;
  bool justCleared_ = false;
  TCodePacker packer_;

 private:
  const uint8_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0;
  bool interlaced_ = false;
  std::unique_ptr<TGIFWriter> writer_;
};

// LZW compression (the default).
class TLZWEncoder : public TGIFEncoder {
 protected:
  void EmitCode(int code) override;
  void Compress() override;

 private:
  // Emits the code, then widens the codes when the next free code needs it.
  void Emit(int code) {
    PutCode(code);
    if (justCleared_) {
      bitsPerCode_ = initialBitsPerCode_;
      maxCode_ = (1 << bitsPerCode_) - 1;
      justCleared_ = false;
    } else if (firstFreeCode_ > maxCode_) {
      ++bitsPerCode_;
      maxCode_ = bitsPerCode_ == 12 ? 4096 : (1 << bitsPerCode_) - 1;
    }
  }
};

// Run-length compression into codes any LZW decoder understands.
class TRLEEncoder : public TGIFEncoder {
 protected:
  void Clear() override;
  void Compress() override;

 private:
  void EmitPlain(int code);
  void FlushRun(int length);
  void FlushFromClear(int length);
  void FlushWithTable(int length);
  void RestoreClearThreshold();
  int TriangleCost(int count) const;

  int runPixel_ = -1;
  int bumpThreshold_ = 0, initialBumpThreshold_ = 0;
  int clearThreshold_ = 0, initialClearThreshold_ = 0;
  int codeCount_ = 0;
  int runTableMax_ = 0, runTablePixel_ = -1;
  int maxCodes_ = 0;
};
