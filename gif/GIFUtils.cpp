/*
 * Provides the byte, word and sub-block stream helpers, bit counting and rounded scaling shared by
 * the GIF classes.
 */
#include "gif/GIFUtils.h"

#include <algorithm>
#include <cstdlib>

#include "gif/GIFException.h"

int32_t AlignedRowSize(int32_t width, int32_t bitsPerPixel, int32_t alignment) {
  // The alignment must be a power of two. Example: width 10 at 1 bit, aligned to 32, gives 41 &
  // ~31 = 32 bits, which is 4 bytes.
  return ((width * bitsPerPixel + alignment - 1) & ~(alignment - 1)) >> 3;
}

int BitsForColorCount(int count) {
  if (count <= 0) return 0;
  int bits = 1;
  while ((1 << bits) < count) ++bits;
  return bits;
}

uint8_t LargestByte(const std::vector<uint8_t>& bytes) {
  // Blocks of a fixed size, which the compiler turns into vector instructions; a frame of
  // 256 colours usually ends the search in its first block.
  constexpr size_t kBlock = 4096;
  uint8_t largest = 0;
  size_t at = 0;
  for (; at + kBlock <= bytes.size(); at += kBlock) {
    const uint8_t* block = bytes.data() + at;
    for (size_t i = 0; i < kBlock; ++i) largest = std::max(largest, block[i]);
    // 255 is the largest byte there is, so the remaining blocks cannot change the result.
    if (largest == 255) return largest;
  }
  for (; at < bytes.size(); ++at) largest = std::max(largest, bytes[at]);
  return largest;
}

void WriteByte(TStream& stream, uint8_t value) { stream.WriteBuffer(&value, 1); }

int ReadByte(TStream& stream) {
  uint8_t value;
  return stream.Read(&value, 1) == 1 ? value : -1;
}

void ReadExact(TStream& stream, void* buffer, int32_t count) {
  if (count > 0 && stream.Read(buffer, count) != count) RaiseGIFError("Premature end of data");
}

void WriteSubBlockStrings(TStream& stream, const std::vector<std::string>& strings) {
  for (const std::string& text : strings)
    for (size_t done = 0; done < text.size();) {
      const uint8_t n = static_cast<uint8_t>(std::min<size_t>(255, text.size() - done));
      WriteByte(stream, n);
      stream.WriteBuffer(text.data() + done, n);
      done += n;
    }
  WriteByte(stream, 0);
}

void ReadSubBlockStrings(TStream& stream, std::vector<std::string>& strings) {
  strings.clear();
  // End of data (-1) ends the loop as the terminator does.
  for (int size = ReadByte(stream); size > 0; size = ReadByte(stream)) {
    char block[255];
    ReadExact(stream, block, size);
    // Each block is cut at its first NUL byte.
    strings.emplace_back(block, std::find(block, block + size, '\0'));
  }
}

TLogPalette CreateColorCubePalette() {
  TLogPalette palette;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) palette.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 0});
  return palette;
}

uint16_t ReadWord(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

void PutWord(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

int MulDiv(int64_t number, int64_t numerator, int64_t denominator) {
  if (denominator == 0) return -1;
  const int64_t product = number * numerator;
  // Halves round away from zero: MulDiv(1, 1, 2) gives 1, and MulDiv(-1, 1, 2) gives -1.
  const int64_t magnitude = (std::llabs(product) + std::llabs(denominator) / 2) / std::llabs(denominator);
  return static_cast<int>((product < 0) != (denominator < 0) ? -magnitude : magnitude);
}
