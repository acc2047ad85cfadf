#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "reports/OctreeQuantizer.h"

// PNG files of 8-bit palette pictures: IHDR, a 256-entry PLTE, the rows deflated at
// level 9 without filtering in IDAT chunks of 262,143 bytes (the last one shorter), IEND.

constexpr size_t kPngDataChunkSize = 0x3FFFF;

uint32_t ToBigEndian(uint32_t value);
// The running CRC-32 (reflected 0xEDB88320) without the start and end inversions:
// a chunk's CRC is UpdateCrc32(0xFFFFFFFF, ...) inverted.
uint32_t UpdateCrc32(uint32_t crc, const void* bytes, size_t count);

// The palette indexes of a picture: `stride` bytes a row, `width` of them used, the
// bottom row first when `bottomUp`. Colours beyond the table are written black.
struct TIndexedPicture {
  uint32_t Width = 0;
  uint32_t Height = 0;
  size_t Stride = 0;
  bool BottomUp = false;
  const uint8_t* Pixels = nullptr;
  std::array<TQuantizedColour, 256> Palette{};
};

// The whole file; throws std::runtime_error when zlib fails.
std::string EncodePng(const TIndexedPicture& picture);
