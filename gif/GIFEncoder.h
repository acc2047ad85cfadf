#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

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
  void Insert(uint32_t key, int code) {
    uint32_t slot = HashSlot(key);
    while (!IsFree(slots_[slot])) slot = NextProbeSlot(slot);
    slots_[slot] = key << 12 | uint32_t(code);
  }
  // The code stored for the key, -1 when none.
  int Lookup(uint32_t key) const {
    for (uint32_t slot = HashSlot(key);; slot = NextProbeSlot(slot)) {
      const uint32_t entry = slots_[slot];
      if (IsFree(entry)) return -1;
      if (entry >> 12 == key) return static_cast<int>(entry & 0xFFF);
    }
  }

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
  virtual void EmitCode(int code) { PutCode(code); }
  // Packs the code at the current width, least significant bit first, into the sub-blocks.
  void PutCode(int code) {
    bucket_ = bitCount_ == 0 ? uint32_t(code) : (bucket_ & ((1u << bitCount_) - 1)) | uint32_t(code) << bitCount_;
    bitCount_ += bitsPerCode_;
    while (bitCount_ >= 8) {
      writer_->WriteByte(static_cast<uint8_t>(bucket_));
      bucket_ >>= 8;
      bitCount_ -= 8;
    }
  }
  virtual void Clear();
  virtual void Compress() = 0;

  // The next pixel in the walk order (rows in interlaced order when interlaced); false
  // at the end of the frame. Raises "Color not in color table" for an invalid value.
  bool NextPixel(int& pixel) {
    if (!current_) return false;
    pixel = *current_;
    if (pixel >= colorCount_) RaiseGIFError("Color not in color table");
    if (--columnsLeft_ > 0)
      ++current_;
    else
      NextRow();
    return true;
  }

  int bitsPerPixel_ = 0;
  int colorCount_ = 0;
  int bitsPerCode_ = 0, initialBitsPerCode_ = 0, maxCode_ = 0;
  int clearCode_ = 0, endCode_ = 0, firstFreeCode_ = 0;
  bool justCleared_ = false;

 private:
  void NextRow();

  const uint8_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0;
  bool interlaced_ = false;
  const uint8_t* current_ = nullptr;
  int64_t columnsLeft_ = 0;
  int row_ = 0, pass_ = 0;
  uint32_t bucket_ = 0;
  int bitCount_ = 0;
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
  int nextCode_ = 0;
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
