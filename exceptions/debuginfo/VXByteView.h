#pragma once
#include <cstddef>
#include <cstdint>

// A bounded little-endian view of debug data read from outside. Every read is checked
// against the end; a read that does not fit yields 0 and marks the view as failed, so a
// parser can walk damaged data to the end and judge it once.
class TVXByteView {
 public:
  TVXByteView() = default;
  TVXByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }
  bool Failed() const { return failed_; }
  void Fail() const { failed_ = true; }

  bool Fits(size_t offset, size_t length) const { return offset <= size_ && length <= size_ - offset; }
  uint8_t U8(size_t offset) const { return Read<uint8_t>(offset); }
  uint16_t U16(size_t offset) const { return Read<uint16_t>(offset); }
  uint32_t U32(size_t offset) const { return Read<uint32_t>(offset); }

 private:
  template <typename T>
  T Read(size_t offset) const {
    if (!Fits(offset, sizeof(T))) {
      failed_ = true;
      return 0;
    }
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(data_[offset + i]) << (8 * i));
    return value;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  mutable bool failed_ = false;
};
