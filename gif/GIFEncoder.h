#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "gif/GIFException.h"
#include "gif/GIFWriter.h"
#include "io/Stream.h"

// The LZW string table: open addressing over 8192 slots (32 kB), entries key << 12 | code,
// a multiplicative hash and linear probing. It holds one entry per code (at most 4096),
// so a free slot always ends a probe.
class THashTable {
 public:
  THashTable() { Clear(); }
  void Clear();
  // The slot that holds the key, or else the free slot where it goes.
  uint32_t Probe(uint32_t key) const {
    uint32_t slot = HashSlot(key);
    while (!IsFree(slots_[slot]) && slots_[slot] >> 12 != key) slot = NextProbeSlot(slot);
    return slot;
  }
  // The code stored in a slot, -1 when it is free.
  int Code(uint32_t slot) const { return IsFree(slots_[slot]) ? -1 : static_cast<int>(slots_[slot] & 0xFFF); }
  void Store(uint32_t slot, uint32_t key, int code) { slots_[slot] = key << 12 | uint32_t(code); }

  static constexpr uint32_t kSize = 8192;
  static uint32_t HashSlot(uint32_t key) { return (key * 2654435761u) >> 19; }
  static uint32_t NextProbeSlot(uint32_t slot) { return (slot + 1) & (kSize - 1); }

 private:
  static bool IsFree(uint32_t entry) { return entry >= 0xFFFFF000u; }
  std::array<uint32_t, kSize> slots_;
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
  // Packs codes least significant bit first into bytes for the sub-block writer.
  struct TCodePacker {
    TGIFWriter* writer = nullptr;
    uint64_t bucket = 0;  // the bits not yet written, and nothing above them
    int pending = 0;
    void Put(int code, int width) {
      bucket |= uint64_t(code) << pending;
      for (pending += width; pending >= 8; pending -= 8, bucket >>= 8) writer->WriteByte(static_cast<uint8_t>(bucket));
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

// Hashed LZW compression (the default).
class TLZWEncoder : public TGIFEncoder {
 protected:
  void EmitCode(int code) override;
  void Clear() override;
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

  THashTable table_;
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
