#include "gif/GIFWriter.h"

#include <exception>

TGIFWriter::~TGIFWriter() {
  if (!dirty_) return;
  try {
    Flush();
  } catch (const std::exception& e) {
    Warning(1, e.what());
  }
}

int32_t TGIFWriter::Write(const void* buffer, int32_t count) {
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  for (int32_t i = 0; i < count; ++i) WriteByte(bytes[i]);
  return count;
}

void TGIFWriter::Flush() {
  if (fill_ <= 1 && !dirty_) return;
  buffer_[0] = static_cast<uint8_t>(fill_ - 1);
  const int fill = fill_;
  fill_ = 1;
  dirty_ = false;
  target_.WriteBuffer(buffer_.data(), fill);
  Progress();
}
