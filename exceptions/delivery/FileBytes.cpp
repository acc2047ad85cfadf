/*
 * Reads and writes whole files as raw bytes in binary mode, so line endings are never translated.
 */
#include "delivery/FileBytes.h"

#include <windows.h>

#include <fstream>
#include <iterator>

std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  ReadFileBytes(path, bytes);
  return bytes;
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  std::ifstream file(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // A missing file gives empty bytes and false.
  return file.is_open() && !file.bad();
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing reports a failed open or a failed write as false.
  return static_cast<bool>(file.flush());
}
