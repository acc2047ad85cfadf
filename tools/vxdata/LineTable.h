#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// The program's line table as binutils decodes it (objdump --dwarf=decodedline): one
// sequence per contiguous stretch of code, its rows in address order, each naming its
// source file (by base name), and the primary source file of the compilation unit the
// sequence belongs to. At one address the last row wins.
struct TLineRow {
  uint32_t Address = 0;
  int32_t Line = 0;
  std::string FileName;
};

struct TLineSequence {
  std::string UnitFile;  // the compilation unit's primary source file
  uint32_t End = 0;  // the first address after the sequence
  std::vector<TLineRow> Rows;
};

std::vector<TLineSequence> ReadLineSequences(std::istream& decodedLines);
