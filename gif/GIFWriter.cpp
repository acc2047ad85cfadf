/*
 * Buffers written bytes behind a length byte kept at buffer_[0]. When 255 data bytes fill the
 * 256-byte buffer, or on Flush, the length is stored, the whole sub-block goes to the target, and
 * progress is reported.
 */
#include "gif/GIFWriter.h"

#include <algorithm>
#include <cstring>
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
  for (int32_t left = count; left > 0;) {
    const int32_t part = std::min<int32_t>(left, static_cast<int32_t>(buffer_.size()) - fill_);
    std::memcpy(buffer_.data() + fill_, bytes, size_t(part));
    dirty_ = true;
    fill_ += part, bytes += part, left -= part;
    if (fill_ == static_cast<int32_t>(buffer_.size())) Flush();
  }
  return count;
}

void TGIFWriter::Flush() {
  // With nothing buffered no block is written, because a zero length byte would read as a
  // terminator.
  if (fill_ <= 1 && !dirty_) return;
  buffer_[0] = static_cast<uint8_t>(fill_ - 1);
  const int fill = fill_;
  fill_ = 1;
  dirty_ = false;
  target_.WriteBuffer(buffer_.data(), fill);
  Progress();
}
