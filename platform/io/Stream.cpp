/*
 * Implements TStream's non-abstract parts over its virtual Read, Write and Seek: a size query,
 * exact-count transfers and chunked copying.
 */
#include "io/Stream.h"

#include <algorithm>
#include <vector>

#include "rt/StandardErrors.h"

void TStream::SetSize(int64_t) { throw EStreamError("Stream cannot change its size"); }

// Seeks to the end, then back to the saved position, leaving the caller's position unchanged.
int64_t TStream::Size() {
  const int64_t position = Seek(0, SeekOrigin::Current);
  const int64_t size = Seek(0, SeekOrigin::End);
  Seek(position, SeekOrigin::Beginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int32_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // Buffers at most 61440 bytes: 100000 bytes go as 61440 then 38560, and a short chunk raises.
  std::vector<char> chunk(static_cast<size_t>(std::min<int64_t>(count, 61440)));
  for (int64_t left = count; left > 0;) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(left, static_cast<int64_t>(chunk.size())));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}
