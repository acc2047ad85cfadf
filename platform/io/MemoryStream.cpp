#include "io/MemoryStream.h"

#include <algorithm>
#include <cstring>

#include "rt/StandardErrors.h"

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
  const int64_t available = std::max<int64_t>(0, Size() - position_);
  const int32_t n = static_cast<int32_t>(std::clamp<int64_t>(count, 0, available));
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  if (position_ + count > Size()) bytes_.resize(static_cast<size_t>(position_ + count));
  std::memcpy(bytes_.data() + position_, buffer, count);
  position_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  const int64_t base = origin == SeekOrigin::Beginning ? 0 : origin == SeekOrigin::Current ? position_ : Size();
  if (base + offset < 0) throw EStreamError("Invalid stream position");
  position_ = base + offset;
  return position_;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  bytes_.resize(static_cast<size_t>(newSize));
  position_ = std::min(position_, newSize);
}
