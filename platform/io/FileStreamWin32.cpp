/*
 * Implements TFileStream on a Win32 file handle kept as an integer in handle_. The constructor
 * maps the open-mode bits to the access, sharing and creation arguments of CreateFileA. Reads,
 * writes, seeks and resizing go through the matching file functions. Failures raise stream errors
 * whose text adds the system message for GetLastError.
 */
#include <windows.h>

#include <algorithm>

#include "io/FileStream.h"
#include "io/SystemErrorText.h"
#include "rt/StandardErrors.h"

namespace {

std::string FailureText(const char* what, const std::string& fileName) {
  return std::string(what) + " \"" + fileName + "\". " + SystemErrorText(GetLastError());
}

DWORD ShareModeOf(uint16_t mode) {
  // Compat, exclusive and any unknown share value give 0, so no other opener may read or write the
  // file meanwhile.
  switch (mode & 0x00F0) {
    case fmShareDenyWrite: return FILE_SHARE_READ;
    case fmShareDenyRead: return FILE_SHARE_WRITE;
    case fmShareDenyNone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default: return 0;
  }
}

DWORD AccessOf(uint16_t mode) {
  switch (mode & 0x000F) {
    case fmOpenWrite: return GENERIC_WRITE;
    case fmOpenReadWrite: return GENERIC_READ | GENERIC_WRITE;
    default: return GENERIC_READ;
  }
}

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : fileName_(fileName) {
  const bool create = (mode & fmCreate) == fmCreate;
  const HANDLE handle =
      CreateFileA(fileName.c_str(), create ? GENERIC_READ | GENERIC_WRITE : AccessOf(mode), ShareModeOf(mode), nullptr,
                  create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (create) throw EFCreateError(FailureText("Cannot create file", fileName));
    throw EFOpenError(FailureText("Cannot open file", fileName));
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
}

TFileStream::~TFileStream() { CloseHandle(AsHandle(handle_)); }

int32_t TFileStream::Read(void* buffer, int32_t count) {
  DWORD done = 0;
  if (count <= 0) return 0;
  // ReadFile succeeding with done at 0 means end of file, which is returned, not raised.
  if (!ReadFile(AsHandle(handle_), buffer, static_cast<DWORD>(count), &done, nullptr))
    throw EReadError(FailureText("Cannot read file", fileName_));
  return static_cast<int32_t>(done);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
  DWORD done = 0;
  if (count <= 0) return 0;
  if (!WriteFile(AsHandle(handle_), buffer, static_cast<DWORD>(count), &done, nullptr))
    throw EWriteError(FailureText("Cannot write file", fileName_));
  return static_cast<int32_t>(done);
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
  const DWORD method = origin == SeekOrigin::Beginning ? FILE_BEGIN : origin == SeekOrigin::Current ? FILE_CURRENT : FILE_END;
  LARGE_INTEGER distance, result;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(AsHandle(handle_), distance, &result, method))
    throw EStreamError(FailureText("Cannot seek in file", fileName_));
  return result.QuadPart;
}

void TFileStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  const int64_t position = Position();
  // SetEndOfFile cuts or extends at the file pointer. So the pointer moves to newSize first and
  // afterwards goes back, clamped to the new end.
  Seek(newSize, SeekOrigin::Beginning);
  if (!SetEndOfFile(AsHandle(handle_))) throw EWriteError(FailureText("Cannot change the size of file", fileName_));
  Seek(std::min(position, newSize), SeekOrigin::Beginning);
}

bool FileExists(const std::string& fileName) {
  const DWORD attributes = GetFileAttributesA(fileName.c_str());
  // A missing path gives INVALID_FILE_ATTRIBUTES and a folder carries the directory bit; both
  // count as absent.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
