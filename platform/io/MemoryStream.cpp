#include "io/MemoryStream.h"

#include <algorithm>
#include <cstring>

#include "rt/StandardErrors.h"

int32_t TCustomMemoryStream::Read(void* buffer, int32_t count) {
  const int64_t available = std::max<int64_t>(0, size_ - position_);
  const int32_t n = static_cast<int32_t>(std::clamp<int64_t>(count, 0, available));
  if (n > 0) std::memcpy(buffer, memory_ + position_, n);
  position_ += n;
  return n;
}

int32_t TCustomMemoryStream::Write(const void*, int32_t) { throw EWriteError("Cannot write to a read-only memory stream"); }

int64_t TCustomMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  const int64_t base = origin == SeekOrigin::Beginning ? 0 : origin == SeekOrigin::Current ? position_ : size_;
  if (base + offset < 0) throw EStreamError("Invalid stream position");
  position_ = base + offset;
  return position_;
}

TMemoryStream::TMemoryStream(const TMemoryStream& other) : TCustomMemoryStream(other), bytes_(other.bytes_) { Attach(); }

TMemoryStream& TMemoryStream::operator=(const TMemoryStream& other) {
  bytes_ = other.bytes_;
  position_ = other.position_;
  Attach();
  return *this;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  if (position_ + count > Size()) {
    bytes_.resize(static_cast<size_t>(position_ + count));
    Attach();
  }
  std::memcpy(bytes_.data() + position_, buffer, count);
  position_ += count;
  return count;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  bytes_.resize(static_cast<size_t>(newSize));
  Attach();
  position_ = std::min(position_, newSize);
}

void TMemoryStream::Clear() {
  bytes_.clear();
  Attach();
  position_ = 0;
}
