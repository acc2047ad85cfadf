#pragma once
#include <array>
#include <cstdint>
#include <cstring>

#include "gif/GIFStream.h"

// Packs bytes into data sub-blocks of at most 255 bytes on a target stream. It can
// only be written to. Progress is reported after every sub-block that reaches the target.
class TGIFWriter : public TGIFStream {
 public:
  explicit TGIFWriter(TStream& target) : TGIFStream(target) {}
  // Writes what is still buffered. A destructor may not raise, so a failure to write it
  // goes to the warning event instead (this happens only when the writer is abandoned
  // by an error: the encoder flushes before it lets the writer go).
  ~TGIFWriter() override;

  int32_t Write(const void* buffer, int32_t count) override;
  void WriteByte(uint8_t value) {
    dirty_ = true;
    buffer_[fill_++] = value;
    if (fill_ == 256) Flush();
  }
  // Four bytes, least significant first.
  void WriteWord(uint32_t word) {
    if (fill_ + 4 > 256) {
      for (int i = 0; i < 4; ++i, word >>= 8) WriteByte(static_cast<uint8_t>(word));
      return;
    }
    const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    std::memcpy(buffer_.data() + fill_, bytes, 4);
    dirty_ = true;
    if ((fill_ += 4) == 256) Flush();
  }
  // Writes the buffered bytes as one sub-block.
  void Flush();

 private:
  std::array<uint8_t, 256> buffer_{};
  int fill_ = 1;
  bool dirty_ = false;
};
