#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/GIFWriter.h"
#include "io/Stream.h"

// The LZW string table: open addressing over 8009 slots, entries key << 12 | code.
class THashTable {
 public:
  THashTable() { Clear(); }
  void Clear();
  void Insert(uint32_t key, int code);
  // The code stored for the key, -1 when none.
  int Lookup(uint32_t key) const;

  static constexpr uint32_t kSize = 8009;
  static uint32_t HashSlot(uint32_t key) { return (key ^ (key >> 4)) % kSize; }
  // Probing visits every slot before coming back to the first one.
  static uint32_t NextProbeSlot(uint32_t slot) { return slot == 0 ? kSize - 1 : slot - 1; }

 private:
  static bool IsFree(uint32_t entry) { return entry >= 0xFFFFF000u; }
  std::vector<uint32_t> slots_;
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
  virtual void EmitCode(int code);
  virtual void Clear();
  virtual void Compress() = 0;

  // The next pixel in the walk order (rows in interlaced order when interlaced); false
  // at the end of the frame. Raises "Color not in color table" for an invalid value.
  bool NextPixel(int& pixel);

  int bitsPerPixel_ = 0;
  int colorCount_ = 0;
  int bitsPerCode_ = 0, initialBitsPerCode_ = 0, maxCode_ = 0;
  int clearCode_ = 0, endCode_ = 0, firstFreeCode_ = 0;
  bool justCleared_ = false;

 private:
  void Advance();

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
