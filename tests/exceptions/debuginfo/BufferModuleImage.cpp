/*
 * Lays out a PE file the way the loader maps it, reading header fields at fixed offsets with a
 * reader that gives zero past the end of the file, and reads files whole into byte vectors; the
 * results serve as the bytes and image base of module images in the debug-info tests.
 */
#include "BufferModuleImage.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {
// Out of range reads give 0, so a short or damaged file yields zeros rather than reading past the
// buffer.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value = 0;
  if (at + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + at, 4);
  return value;
}
// Goes through U32, so it needs four bytes: a 16-bit field in the last two or three bytes reads as
// 0.
uint16_t U16(const std::vector<uint8_t>& bytes, size_t at) { return static_cast<uint16_t>(U32(bytes, at) & 0xFFFF); }
}  // namespace

std::vector<uint8_t> LayOutPeFile(const std::vector<uint8_t>& file) {
  uint32_t nt = U32(file, 60);
  // 0x5A4D is "MZ" and 0x4550 is "PE"; files under 64 bytes, too short to hold the header offset
  // at 60, are refused.
  if (file.size() < 64 || U16(file, 0) != 0x5A4D || U32(file, nt) != 0x4550) return {};
  uint32_t optional = nt + 24;
  std::vector<uint8_t> image(U32(file, optional + 56));  // SizeOfImage
  // SizeOfHeaders is capped at the file size so the copy never reads past the file.
  uint32_t headers = std::min<uint32_t>(U32(file, optional + 60), static_cast<uint32_t>(file.size()));
  std::copy_n(file.begin(), std::min<size_t>(headers, image.size()), image.begin());
  uint32_t table = optional + U16(file, nt + 20);
  for (uint32_t i = 0; i < U16(file, nt + 6); ++i) {
    size_t header = table + i * 40;
    uint32_t virtualAddress = U32(file, header + 12), rawSize = U32(file, header + 16), rawOffset = U32(file, header + 20);
    // Copies the smaller of the raw size and the virtual size at header + 8.
    uint32_t size = std::min({rawSize, U32(file, header + 8)});
    // 64-bit sums cannot wrap; a section lying outside the file or the image is skipped, leaving
    // zeros there.
    if (rawOffset + uint64_t{size} > file.size() || virtualAddress + uint64_t{size} > image.size()) continue;
    std::copy_n(file.begin() + rawOffset, size, image.begin() + virtualAddress);
  }
  return image;
}

uint32_t ImageBaseOf(const std::vector<uint8_t>& file) { return U32(file, U32(file, 60) + 24 + 28); }

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
