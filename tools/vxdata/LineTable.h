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

// Inlined code shows in the line table with the rows of the inlined procedure (of
// another file, or of the same file further up). The line a reader wants there is the
// one in the procedure that the inlined code stands for: addr2line's outermost frame
// (`addr2line -a -i` output, read here as the address and the base name and line of its
// last frame).
struct TOutermostPlace {
  uint32_t Address = 0;
  std::string FileName;
  int32_t Line = 0;
};
std::vector<TOutermostPlace> ReadOutermostPlaces(std::istream& addr2lineOutput);

// The addresses of the rows of the sequences that start at or above `from`, once each.
std::vector<uint32_t> RowAddresses(const std::vector<TLineSequence>& sequences, uint32_t from);
// Gives each row its outermost place when that lies in the compilation unit's file.
void MoveInlinedRowsToTheirUnit(std::vector<TLineSequence>& sequences, const std::vector<TOutermostPlace>& places);
