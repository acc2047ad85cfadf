/*
 * Encodes bytes three at a time into four alphabet characters. Decoding goes through a reverse
 * table built at compile time, and the output is sized from the padding of the last group before
 * any character is read.
 */
#include "codecs/Base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<uint8_t, 256> MakeReverseTable() {
  std::array<uint8_t, 256> table{};
  // Every byte starts as kNotInAlphabet and only the 64 alphabet characters get their index, so
  // '=' and every other byte stay unmapped.
  table.fill(kNotInAlphabet);
  for (size_t index = 0; index < kAlphabet.size(); ++index) {
    table[static_cast<unsigned char>(kAlphabet[index])] = static_cast<uint8_t>(index);
  }
  return table;
}

constexpr std::array<uint8_t, 256> kReverseTable = MakeReverseTable();

uint32_t SixBits(char character) {
  const uint8_t value = kReverseTable[static_cast<unsigned char>(character)];
  return value == kNotInAlphabet ? 0 : value;
}

size_t DecodedLength(std::string_view text) {
  const size_t length = text.size();
  if (length == 0 || length % 4 != 0) return 0;
  size_t decoded = length / 4 * 3;
  // Only the final group can carry padding: "TQ==" gives 3-2 = 1 byte and "TWE=" gives 3-1 = 2.
  if (text[length - 2] == '=') {
    decoded -= 2;
  } else if (text[length - 1] == '=') {
    decoded -= 1;
  }
  return decoded;
}

}  // namespace

std::string Base64EncodeString(std::string_view text) { return Base64EncodeBuffer(text.data(), text.size()); }

std::string Base64EncodeBuffer(const void* bytes, size_t count) {
  const auto* input = static_cast<const uint8_t*>(bytes);
  // The result starts as all '=', so each group writes only groupSize+1 characters and the padding
  // is already in place; 4 input bytes give 8 characters, and the last group writes 2 of them and
  // keeps "==".
  std::string result((count + 2) / 3 * 4, '=');
  size_t out = 0;
  for (size_t offset = 0; offset < count; offset += 3) {
    const size_t groupSize = std::min<size_t>(3, count - offset);
    uint32_t group = uint32_t{input[offset]} << 16;
    if (groupSize > 1) group |= uint32_t{input[offset + 1]} << 8;
    if (groupSize > 2) group |= input[offset + 2];
    for (size_t index = 0; index <= groupSize; ++index) result[out + index] = kAlphabet[(group >> (18 - 6 * index)) & 0x3F];
    out += 4;
  }
  return result;
}

std::string Base64DecodeString(std::string_view text) {
  std::string result(DecodedLength(text), '.');
  size_t out = 0;
  // For a length that is not a multiple of 4 the result is empty, so out < result.size() stops the
  // loop before any character is read.
  for (size_t offset = 0; offset < text.size() && out < result.size(); offset += 4) {
    const bool lastGroup = offset + 4 == text.size();
    size_t groupBytes = 3;
    if (lastGroup && text[offset + 2] == '=') {
      groupBytes = 1;
    } else if (lastGroup && text[offset + 3] == '=') {
      groupBytes = 2;
    }
    const uint32_t group = SixBits(text[offset]) << 18 | SixBits(text[offset + 1]) << 12 |
                           SixBits(text[offset + 2]) << 6 | SixBits(text[offset + 3]);
    for (size_t index = 0; index < groupBytes && out < result.size(); ++index) {
      // The cast keeps the low 8 bits, so index 0 takes bits 16-23 of the 24-bit group.
      result[out++] = static_cast<char>(group >> (16 - 8 * index));
    }
  }
  return result;
}
