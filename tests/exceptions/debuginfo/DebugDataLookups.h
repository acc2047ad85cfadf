#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "capture/VXDebugInfoSource.h"

// What addr2line says of one code address of the line-table library (written by
// writers/write_debug_data.py), with the unit whose line sequence holds it.
struct TExpectedLookup {
  uint32_t Address;  // at the library's preferred base
  std::string Procedure;
  std::string File;
  int32_t Line;
  std::string Unit;
};

std::vector<TExpectedLookup> ReadLookups(const std::string& path);

// Each lookup through `source`, whose module lies at `handle` instead of `imageBase`, set
// against addr2line (procedure, line, source file) and the line sequence's unit. Returns
// one text per disagreement.
std::vector<std::string> CompareLookups(const TVXDebugInfoSource& source, const std::vector<TExpectedLookup>& lookups,
                                        uint32_t imageBase, uint32_t handle);
