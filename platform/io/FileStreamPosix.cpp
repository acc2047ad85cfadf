/*
 * Implements TFileStream on POSIX file descriptors. The descriptor is kept in handle_; the
 * constructor opens it and the destructor closes it. A failing call raises a stream error whose
 * text ends in strerror(errno), and only the access mode of the open flags has an effect.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/FileStream.h"
#include "rt/StandardErrors.h"

// Share modes have no equivalent here; only the access mode is honoured.

namespace {

// Reads errno, so it must be built right after the failing call, before anything else can change
// it.
std::string FailureText(const char* what, const std::string& fileName) {
  return std::string(what) + " \"" + fileName + "\". " + std::strerror(errno) + ".";
}

int FlagsOf(uint16_t mode) {
  // Tested first because fmCreate's low bits are zero, so the switch alone would open an existing
  // file read-only. Access values other than 1 and 2 also open read-only.
  if ((mode & fmCreate) == fmCreate) return O_RDWR | O_CREAT | O_TRUNC;
  switch (mode & 0x000F) {
    case fmOpenWrite: return O_WRONLY;
    case fmOpenReadWrite: return O_RDWR;
    default: return O_RDONLY;
  }
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : fileName_(fileName) {
  // The 0666 permissions apply only when the file is created, and the process umask reduces them.
  const int fd = open(fileName.c_str(), FlagsOf(mode) | O_CLOEXEC, 0666);
  if (fd < 0) {
    if ((mode & fmCreate) == fmCreate) throw EFCreateError(FailureText("Cannot create file", fileName));
    throw EFOpenError(FailureText("Cannot open file", fileName));
  }
  handle_ = fd;
}

TFileStream::~TFileStream() { close(static_cast<int>(handle_)); }

int32_t TFileStream::Read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  // A short count is possible, and 0 means end of file; only an error raises.
  const ssize_t done = read(static_cast<int>(handle_), buffer, static_cast<size_t>(count));
  if (done < 0) throw EReadError(FailureText("Cannot read file", fileName_));
  return static_cast<int32_t>(done);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  const ssize_t done = write(static_cast<int>(handle_), buffer, static_cast<size_t>(count));
  if (done < 0) throw EWriteError(FailureText("Cannot write file", fileName_));
  return static_cast<int32_t>(done);
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Beginning ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  const off_t result = lseek(static_cast<int>(handle_), static_cast<off_t>(offset), whence);
  if (result < 0) throw EStreamError(FailureText("Cannot seek in file", fileName_));
  return result;
}

void TFileStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  // ftruncate leaves the offset alone, so the position is saved and then clamped: at 100 with a
  // new size of 40 it becomes 40.
  const int64_t position = Position();
  if (ftruncate(static_cast<int>(handle_), static_cast<off_t>(newSize)) != 0)
    throw EWriteError(FailureText("Cannot change the size of file", fileName_));
  Seek(std::min(position, newSize), SeekOrigin::Beginning);
}

bool FileExists(const std::string& fileName) {
  struct stat status;
  return stat(fileName.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}
