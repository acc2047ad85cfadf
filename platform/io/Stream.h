#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A sequence of bytes with a position: the base of every stream class.
enum class SeekOrigin { Beginning, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;

  // Read and Write move up to `count` bytes and return how many were moved.
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual void SetSize(int64_t newSize);

  int64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(int64_t position) { Seek(position, SeekOrigin::Beginning); }
  virtual int64_t Size();

  // Move exactly `count` bytes or raise EReadError ("Stream read error") /
  // EWriteError ("Stream write error").
  void ReadBuffer(void* buffer, int32_t count);
  void WriteBuffer(const void* buffer, int32_t count);
  void WriteText(const std::string& text) { WriteBuffer(text.data(), static_cast<int32_t>(text.size())); }

  // Copies `count` bytes from `source` (the whole of it, from its start, when count is
  // 0) and returns the number copied.
  int64_t CopyFrom(TStream& source, int64_t count);
};
