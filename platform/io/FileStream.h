#pragma once
#include <cstdint>
#include <string>

#include "io/Stream.h"

// Open modes of TFileStream: one access mode or fmCreate, combined with one share mode.
// fmCreate makes a new empty file (replacing an existing one) open for reading and
// writing. The share mode says what other openers of the same file may do meanwhile;
// fmShareCompat is the same as fmShareExclusive. Share modes are enforced on Windows
// only.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

// A stream over a file of the file system. Opening failures raise EFCreateError
// ("Cannot create file \"name\". reason") or EFOpenError ("Cannot open file \"name\".
// reason") with the system's reason; failing reads and writes raise EReadError and
// EWriteError in the same style.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& fileName, uint16_t mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  // Cuts or extends the file to `newSize` bytes; the position stays where it was unless
  // it lay beyond the new end, which it then becomes.
  void SetSize(int64_t newSize) override;

  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  intptr_t handle_;
};

// Whether a file (not a folder) of that name exists.
bool FileExists(const std::string& fileName);
