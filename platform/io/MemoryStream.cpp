/*
 * TCustomMemoryStream reads and seeks over a block it is given. TMemoryStream owns a block taken
 * from the memory manager and grows it through Reserve. SetPointer records the stream's size apart
 * from capacity_, so Resize and Write first reserve room and then move the end. The position may
 * lie past the end: reads there return nothing, and a write there zero-fills the gap first.
 */
#include "io/MemoryStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "rt/MemoryManager.h"
#include "rt/StandardErrors.h"

// Example: size 10, position 8, count 5 gives available 2, so 2 bytes are copied and the position
// becomes 10. A position past the end or a negative count copies nothing.
int32_t TCustomMemoryStream::Read(void* buffer, int32_t count) {
  const int64_t available = std::max<int64_t>(0, size_ - position_);
  const int32_t n = static_cast<int32_t>(std::clamp<int64_t>(count, 0, available));
  if (n > 0) std::memcpy(buffer, memory_ + position_, n);
  position_ += n;
  return n;
}

int32_t TCustomMemoryStream::Write(const void*, int32_t) { throw EWriteError("Cannot write to a read-only memory stream"); }

int64_t TCustomMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  // Example: origin End with offset -4 on a size of 10 gives position 6. Only a negative result is
  // refused; a position past the end is allowed.
  const int64_t base = origin == SeekOrigin::Beginning ? 0 : origin == SeekOrigin::Current ? position_ : size_;
  if (base + offset < 0) throw EStreamError("Invalid stream position");
  position_ = base + offset;
  return position_;
}

TMemoryStream::TMemoryStream(const std::vector<uint8_t>& bytes) {
  Resize(static_cast<int64_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(Memory(), bytes.data(), bytes.size());
}

// Starts empty and then assigns, so the copy takes its own block rather than sharing the other's.
TMemoryStream::TMemoryStream(const TMemoryStream& other) : TCustomMemoryStream() { *this = other; }

TMemoryStream& TMemoryStream::operator=(const TMemoryStream& other) {
  if (this == &other) return *this;
  Resize(other.Length());
  if (other.Length() > 0) std::memcpy(Memory(), other.Memory(), static_cast<size_t>(other.Length()));
  position_ = other.position_;
  return *this;
}

TMemoryStream::~TMemoryStream() { GetMemoryManager().FreeMem(Memory()); }

void TMemoryStream::Reserve(int64_t size) {
  if (size <= static_cast<int64_t>(capacity_)) return;
  // Through the memory manager in force, as the class library's blocks go: a tracking
  // manager sees the stream's block.
  const TMemoryManager manager = GetMemoryManager();
  // Capacity at least doubles and starts at 256. Example: capacity 300 asked for 301 grows to 600;
  // a first request for 10 gets 256.
  const int64_t capacity = std::max({size, static_cast<int64_t>(capacity_) * 2, int64_t{256}});
  void* memory = nullptr;
  if (capacity <= PTRDIFF_MAX)
    memory = Memory() ? manager.ReallocMem(Memory(), static_cast<size_t>(capacity))
                      : manager.GetMem(static_cast<size_t>(capacity));
  // On failure capacity_ and the old block stay as they were.
  if (!memory) throw EOutOfMemory("Out of memory");
  capacity_ = static_cast<size_t>(capacity);
  // ReallocMem may move the block, so the stream is laid over the new address with its size
  // unchanged.
  SetPointer(memory, Size());
}

void TMemoryStream::Resize(int64_t newSize) {
  const int64_t oldSize = Size();
  Reserve(newSize);
  if (newSize > oldSize) std::memset(Memory() + oldSize, 0, static_cast<size_t>(newSize - oldSize));
  SetPointer(Memory(), newSize);
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  // Keeps position_ + count from overflowing.
  if (position_ > PTRDIFF_MAX - count) throw EOutOfMemory("Out of memory");
  if (const int64_t end = position_ + count; end > Size()) {
    Reserve(end);
    // Example: size 4, position 10, writing 2 bytes gives end 12, and bytes 4 to 9 are zeroed
    // before the copy.
    if (position_ > Size()) std::memset(Memory() + Size(), 0, static_cast<size_t>(position_ - Size()));
    SetPointer(Memory(), end);
  }
  std::memcpy(Memory() + position_, buffer, count);
  position_ += count;
  return count;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  Resize(newSize);
  // The position is pulled back to the new end when the stream shrinks.
  position_ = std::min(position_, newSize);
}

void TMemoryStream::Clear() {
  // The block and capacity_ are kept for reuse; only the size and position drop to zero.
  SetPointer(Memory(), 0);
  position_ = 0;
}
