#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TVeltrixModuleOptions;

// One entry of the option block's directory: a code address the component needs at
// start-up, as an offset from the image base + 4096.
struct TDirectoryEntry {
  uint8_t Kind = 0;
  uint32_t Offset = 0;
  uint32_t Size = 0;
};

// The option block "VXDATA" in its resource form (version 6000): header, directory, the
// compressed options stream, the enciphered check value, and the compressed own debug
// tables.
std::vector<uint8_t> WriteOptionBlock(const TVeltrixModuleOptions& options, const std::vector<TDirectoryEntry>& directory,
                                      const std::vector<uint8_t>& ownTables, const std::string& password,
                                      double dateTime, uint8_t flags);
