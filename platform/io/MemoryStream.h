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

// A stream over a growable block of memory that it owns.
class TMemoryStream : public TCustomMemoryStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) { Attach(); }
  TMemoryStream(const TMemoryStream& other);
  TMemoryStream& operator=(const TMemoryStream& other);

  int32_t Write(const void* buffer, int32_t count) override;
  void SetSize(int64_t newSize) override;

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  void Clear();

 private:
  void Attach() { SetPointer(bytes_.data(), static_cast<int64_t>(bytes_.size())); }

  std::vector<uint8_t> bytes_;
};
