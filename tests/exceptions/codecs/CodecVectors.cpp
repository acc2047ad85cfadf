/*
 * Reads expected codec results from a text file of lines "kind first second" and converts between
 * hex text and bytes for the codec tests: LoadCodecCases keeps the lines of one kind, FromHex
 * turns a hex field into raw input, and ToHex renders a result so it can be compared with the
 * expected field.
 */
#include "CodecVectors.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

std::vector<TCodecCase> LoadCodecCases(std::string_view kind) {
  std::ifstream file(CODEC_VECTORS);
  EXPECT_TRUE(file.is_open()) << CODEC_VECTORS;
  std::vector<TCodecCase> cases;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string lineKind;
    TCodecCase item;
    // The second field is the rest of the line, so it may contain spaces; std::ws drops the
    // separator before it.
    fields >> lineKind >> item.First >> std::ws;
    std::getline(fields, item.Second);
    if (lineKind != kind) continue;
    if (item.First == "-") item.First.clear();
    if (item.Second == "-") item.Second.clear();
    cases.push_back(std::move(item));
  }
  EXPECT_FALSE(cases.empty()) << kind;
  return cases;
}

std::string FromHex(std::string_view hex) {
  std::string bytes;
  // An odd trailing digit is ignored ("abc" gives the single byte 0xab); a pair that is not hex
  // makes std::stoi throw.
  for (size_t index = 0; index + 1 < hex.size(); index += 2) {
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(index, 2)), nullptr, 16)));
  }
  return bytes;
}

std::string ToHex(const void* bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t index = 0; index < count; ++index) {
    const auto byte = static_cast<const unsigned char*>(bytes)[index];
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}
