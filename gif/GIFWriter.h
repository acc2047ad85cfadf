#pragma once
#include <array>
#include <cstdint>

#include "io/Stream.h"

// Packs bytes into data sub-blocks of at most 255 bytes on a target stream. It can
// only be written to; reading or positioning raises "Invalid stream operation".
class TGIFWriter : public TStream {
 public:
  explicit TGIFWriter(TStream& target) : target_(target) {}
  ~TGIFWriter() override;

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  void WriteByte(uint8_t value);
  // Writes the buffered bytes as one sub-block.
  void Flush();

 private:
  TStream& target_;
  std::array<uint8_t, 256> buffer_{};
  int fill_ = 1;
  bool dirty_ = false;
};
