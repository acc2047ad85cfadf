#include <windows.h>

#include <algorithm>

#include "io/ReplaceFileContents.h"

namespace {

// A reader that has the file open (another program listing it) keeps it from being
// renamed over until it closes it; a refusal that lasts longer than that is the answer.
constexpr int kRenameAttempts = 40;
constexpr DWORD kRenamePauseMs = 50;

DWORD WriteAll(HANDLE file, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return GetLastError();
    // A write that takes nothing and says no more is a disk with no room left.
    if (written == 0) return ERROR_DISK_FULL;
    done += written;
  }
  return FlushFileBuffers(file) ? ERROR_SUCCESS : GetLastError();
}

// What the file holds, from its start, must be the bytes and nothing more.
DWORD CheckContents(HANDLE file, std::string_view bytes) {
  LARGE_INTEGER size, start{};
  if (!GetFileSizeEx(file, &size) || !SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return GetLastError();
  if (static_cast<uint64_t>(size.QuadPart) != bytes.size()) return ERROR_DISK_FULL;
  std::string read(bytes.size(), '\0');
  for (size_t done = 0; done < read.size();) {
    DWORD got = 0;
    if (!ReadFile(file, read.data() + done, static_cast<DWORD>(read.size() - done), &got, nullptr)) return GetLastError();
    if (got == 0) return ERROR_HANDLE_EOF;
    done += got;
  }
  return read == bytes ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

DWORD WriteNewFile(const std::string& path, std::string_view bytes) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD error = WriteAll(file, bytes);
  if (error == ERROR_SUCCESS) error = CheckContents(file, bytes);
  if (!CloseHandle(file) && error == ERROR_SUCCESS) error = GetLastError();
  return error;
}

bool IsRefusedWhileOpen(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

DWORD RenameOver(const std::string& from, const std::string& to) {
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    if (!IsRefusedWhileOpen(error) || attempt == kRenameAttempts) return error;
    Sleep(kRenamePauseMs);
  }
}

}  // namespace

uint32_t ReplaceFileContents(const std::string& path, std::string_view bytes) {
  const size_t cut = path.find_last_of("\\/");
  const std::string folder = cut == std::string::npos ? "." : path.substr(0, cut);
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  char temporary[MAX_PATH];
  if (!GetTempFileNameA(folder.c_str(), name.substr(0, 3).c_str(), 0, temporary)) return GetLastError();
  DWORD error = WriteNewFile(temporary, bytes);
  // The new file keeps what the old one was marked as (hidden, read-only, ...).
  if (const DWORD attributes = GetFileAttributesA(path.c_str());
      error == ERROR_SUCCESS && attributes != INVALID_FILE_ATTRIBUTES && attributes != FILE_ATTRIBUTE_NORMAL &&
      !SetFileAttributesA(temporary, attributes & ~FILE_ATTRIBUTE_DIRECTORY))
    error = GetLastError();
  if (error == ERROR_SUCCESS) error = RenameOver(temporary, path);
  if (error != ERROR_SUCCESS) {
    SetFileAttributesA(temporary, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(temporary);
  }
  return error;
}
