#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Code offsets to ask about: the first bytes of the input read as offsets, plus the ends
// of the range, so that lookups reach whatever the data makes the tables hold.
inline std::vector<uint32_t> FuzzOffsets(const uint8_t* data, size_t size) {
  std::vector<uint32_t> offsets = {0, 1, 0x10, 0x7FFFFFFF, 0xFFFFFFFF};
  for (size_t i = 0; i + 4 <= size && offsets.size() < 16; i += 4)
    offsets.push_back(data[i] | data[i + 1] << 8 | data[i + 2] << 16 | static_cast<uint32_t>(data[i + 3]) << 24);
  return offsets;
}

// Every question a debug-information source asks its scanner, for each offset.
template <typename TScanner, typename TUnitName>
void AskEverything(const TScanner& scanner, TUnitName unitName, const uint8_t* data, size_t size) {
  for (uint32_t offset : FuzzOffsets(data, size)) {
    uint32_t distance = 0;
    unitName(offset);
    scanner.ProcName(offset, distance);
    scanner.LineNumber(offset, distance);
    scanner.SourceName(offset);
  }
}
