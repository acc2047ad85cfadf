#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Palette.h"
#include "io/Stream.h"

// Small routines shared by the GIF classes.

// Bytes in a row of `width` pixels of `bitsPerPixel`, padded to `alignment` bits.
int32_t AlignedRowSize(int32_t width, int32_t bitsPerPixel, int32_t alignment);
// 0 for no colours, else the smallest b >= 1 with 2^b >= count.
int BitsForColorCount(int count);
// The largest of the bytes, 0 for none.
uint8_t LargestByte(const std::vector<uint8_t>& bytes);

void WriteByte(TStream& stream, uint8_t value);
// The next byte, or -1 at the end of the data.
int ReadByte(TStream& stream);
// Reads exactly `count` bytes or raises "Premature end of data".
void ReadExact(TStream& stream, void* buffer, int32_t count);

// Writes each string as data sub-blocks of at most 255 bytes, then the terminator.
void WriteSubBlockStrings(TStream& stream, const std::vector<std::string>& strings);
// Reads data sub-blocks up to the terminator (or the end of the data), one string each.
void ReadSubBlockStrings(TStream& stream, std::vector<std::string>& strings);

// The 216-colour cube: index 36r + 6g + b holds (51r, 51g, 51b).
TLogPalette CreateColorCubePalette();

// number * numerator / denominator rounded to the nearest, -1 for a zero denominator.
int MulDiv(int64_t number, int64_t numerator, int64_t denominator);

uint16_t ReadWord(const uint8_t* bytes);
void PutWord(uint8_t* bytes, uint16_t value);
