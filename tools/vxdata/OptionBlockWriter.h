#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TVeltrixModuleOptions;

// The option block "VXDATA" in its resource form (version 6000): header, an empty
// directory, the compressed options stream, the enciphered check value, and the
// compressed own debug tables.
std::vector<uint8_t> WriteOptionBlock(const TVeltrixModuleOptions& options, const std::vector<uint8_t>& ownTables, const std::string& password,
                                      double dateTime, uint8_t flags);
