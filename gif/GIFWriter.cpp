#include "gif/GIFWriter.h"

#include "rt/Exception.h"

TGIFWriter::~TGIFWriter() {
  if (dirty_) Flush();
}

int32_t TGIFWriter::Read(void*, int32_t) { throw Exception("Invalid stream operation"); }

int64_t TGIFWriter::Seek(int64_t, SeekOrigin) { throw Exception("Invalid stream operation"); }

void TGIFWriter::WriteByte(uint8_t value) {
  dirty_ = true;
  buffer_[fill_++] = value;
  if (fill_ == 256) Flush();
}

int32_t TGIFWriter::Write(const void* buffer, int32_t count) {
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  for (int32_t i = 0; i < count; ++i) WriteByte(bytes[i]);
  return count;
}

void TGIFWriter::Flush() {
  if (fill_ <= 1 && !dirty_) return;
  buffer_[0] = static_cast<uint8_t>(fill_ - 1);
  target_.WriteBuffer(buffer_.data(), fill_);
  fill_ = 1;
  dirty_ = false;
}
