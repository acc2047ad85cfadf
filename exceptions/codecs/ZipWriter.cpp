#include "codecs/ZipWriter.h"

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kCompressionLevel = 9;
constexpr int kMemoryLevel = 8;

struct TSourceFile {
  std::vector<uint8_t> Data;
  int64_t LastWriteTime = 0;  // seconds since 1970, UTC
};

// Size and last-write time come from the file system, then the whole file is read; a
// file that yields fewer bytes than its size is not taken.
bool ReadSourceFile(const std::string& path, TSourceFile& file) {
#ifdef _WIN32
  struct __stat64 status;
  if (_stat64(path.c_str(), &status) != 0) return false;
#else
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
#endif
  if ((status.st_mode & S_IFMT) != S_IFREG || static_cast<uint64_t>(status.st_size) > UINT32_MAX) return false;
  file.LastWriteTime = status.st_mtime;
  file.Data.resize(static_cast<size_t>(status.st_size));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(path.c_str(), "rb"), std::fclose);
  return stream && std::fread(file.Data.data(), 1, file.Data.size(), stream.get()) == file.Data.size();
}

std::tm LocalTime(int64_t time) {
  std::tm local{};
#ifdef _WIN32
  const __time64_t value = time;
  _localtime64_s(&local, &value);
#else
  const std::time_t value = time;
  localtime_r(&value, &local);
#endif
  return local;
}

// A zip entry's time is local time in the DOS form: two-second steps, years 1980 to
// 2107. Times outside that range are stored as its nearest end.
std::tm ClampToDosRange(const std::tm& local) {
  constexpr int kFirstYear = 80, kLastYear = 207;  // years since 1900
  std::tm clamped{};
  if (local.tm_year < kFirstYear) {
    clamped.tm_year = kFirstYear;
    clamped.tm_mday = 1;
  } else if (local.tm_year > kLastYear) {
    clamped.tm_year = kLastYear;
    clamped.tm_mon = 11;
    clamped.tm_mday = 31;
    clamped.tm_hour = 23;
    clamped.tm_min = 59;
    clamped.tm_sec = 59;
  } else {
    clamped = local;
  }
  return clamped;
}

// The entry time in both of minizip's forms: the packed DOS date and time, and the same
// value decoded into calendar fields.
zip_fileinfo EntryTime(int64_t lastWriteTime) {
  const std::tm local = ClampToDosRange(LocalTime(lastWriteTime));
  zip_fileinfo info{};
  info.tmz_date.tm_sec = local.tm_sec / 2 * 2;
  info.tmz_date.tm_min = local.tm_min;
  info.tmz_date.tm_hour = local.tm_hour;
  info.tmz_date.tm_mday = local.tm_mday;
  info.tmz_date.tm_mon = local.tm_mon;
  info.tmz_date.tm_year = local.tm_year + 1900;
  info.dosDate = uLong(local.tm_year - 80) << 25 | uLong(local.tm_mon + 1) << 21 | uLong(local.tm_mday) << 16 |
                 uLong(local.tm_hour) << 11 | uLong(local.tm_min) << 5 | uLong(local.tm_sec / 2);
  return info;
}

}  // namespace

TZipWriter::TZipWriter(const std::string& archiveFileName, const std::string& password) : password_(password) {
  std::remove(archiveFileName.c_str());
  zip_ = zipOpen(archiveFileName.c_str(), APPEND_STATUS_CREATE);
}

TZipWriter::~TZipWriter() {
  // Writes the central directory; an entry still open is closed first.
  if (zip_ != nullptr) zipClose(zip_, nullptr);
}

bool TZipWriter::AddFile(const std::string& sourcePath, const std::string& nameInArchive) {
  TSourceFile file;
  if (zip_ == nullptr || !ReadSourceFile(sourcePath, file)) return false;
  const auto size = static_cast<uInt>(file.Data.size());
  const zip_fileinfo info = EntryTime(file.LastWriteTime);
  // The encryption header's check byte is taken from the CRC-32 of the data.
  const uLong crc = crc32(0, file.Data.data(), size);
  const char* password = password_.empty() ? nullptr : password_.c_str();
  if (zipOpenNewFileInZip3(zip_, nameInArchive.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                           kCompressionLevel, 0, -MAX_WBITS, kMemoryLevel, Z_DEFAULT_STRATEGY, password, crc) != ZIP_OK) {
    return false;
  }
  const bool written = zipWriteInFileInZip(zip_, file.Data.data(), size) == ZIP_OK;
  // Closing the entry here flushes the deflate stream, so a failure to write its end is
  // reported for this file rather than lost.
  const bool closed = zipCloseFileInZip(zip_) == ZIP_OK;
  return written && closed;
}
