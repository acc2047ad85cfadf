/*
 * Computes a 16-bit CRC one byte at a time from a 256-entry table built at compile time.
 */
#include "codecs/Crc16.h"

#include <array>

namespace {

constexpr uint16_t kPolynomial = 0x1021;

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (unsigned index = 0; index < table.size(); ++index) {
    uint16_t crc = static_cast<uint16_t>(index << 8);
    for (int bit = 0; bit < 8; ++bit) {
      // Each entry is its index shifted through eight steps. For index 1, seven shifts reach
      // 0x8000 and the eighth gives 0x1021.
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ kPolynomial) : static_cast<uint16_t>(crc << 1);
    }
    table[index] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();

}  // namespace

uint16_t ComputeCrc16(std::string_view text) {
  uint16_t crc = 0;
  for (unsigned char byte : text) {
    crc = static_cast<uint16_t>(kCrc16Table[(crc >> 8) ^ byte] ^ (crc << 8));
  }
  return crc;
}
