#pragma once
#include <vector>

#include "io/Stream.h"

// A stream over a block of memory given by its address and size: the base of the memory
// streams, and by itself a read-only view of memory it does not own. Reads stop at the
// block's end; the position may be set beyond it. Writes raise EWriteError here.
class TCustomMemoryStream : public TStream {
 public:
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return size_; }

  uint8_t* Memory() const { return memory_; }
  // Size() for callers holding the stream const.
  int64_t Length() const { return size_; }

 protected:
  TCustomMemoryStream() = default;
  // Lays the stream over `size` bytes at `memory`, keeping the position.
  void SetPointer(void* memory, int64_t size) {
    memory_ = static_cast<uint8_t*>(memory);
    size_ = size;
  }

  int64_t position_ = 0;

 private:
  uint8_t* memory_ = nullptr;
  int64_t size_ = 0;
};

// A stream over a growable block of memory that it owns. The block grows by realloc, at
// least doubling: the C library can then move a large block's pages instead of copying
// them into fresh ones, which a growing std::vector would do.
class TMemoryStream : public TCustomMemoryStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(const std::vector<uint8_t>& bytes);
  TMemoryStream(const TMemoryStream& other);
  TMemoryStream& operator=(const TMemoryStream& other);
  ~TMemoryStream() override;

  int32_t Write(const void* buffer, int32_t count) override;
  void SetSize(int64_t newSize) override;

  // A copy of the stream's bytes.
  std::vector<uint8_t> Bytes() const { return {Memory(), Memory() + Length()}; }
  void Clear();

 private:
  // Makes the block hold at least `size` bytes.
  void Reserve(int64_t size);
  // The new bytes are zero.
  void Resize(int64_t newSize);

  size_t capacity_ = 0;
};
