#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "debuginfo/VXByteView.h"

// Reads compact binary debug data ("JDBG") in place: the unit, procedure, line and
// source file of a code offset. Every table is a run of packed, delta-coded integers;
// the tables are decoded once, on first use.
class TVXBinDebugScanner {
 public:
  // `data` is not owned and must outlive the scanner.
  TVXBinDebugScanner(const uint8_t* data, size_t size);

  bool ValidFormat() const { return validFormat_; }
  int64_t UnitStart(uint32_t offset) const;  // -1 when no unit starts at or below it
  std::string UnitName(uint32_t offset) const;
  std::string ProcName(uint32_t offset, uint32_t& distance) const;
  int32_t LineNumber(uint32_t offset, uint32_t& distance) const;
  std::string SourceName(uint32_t offset) const;

 private:
  // One row of a table: its start offset and up to two more columns.
  struct TRow {
    uint32_t Start = 0;
    uint32_t Second = 0;
    uint32_t Third = 0;
  };
  enum TTable { kUnits = 5, kSources = 9, kProcedures = 13, kLines = 17 };

  bool CheckFormat() const;
  // Calls `visit` for every row of a table, in order; stops at the end value or the data's end.
  template <typename TVisit>
  void ForEachRow(TTable table, int columns, TVisit visit) const;
  bool ReadPacked(size_t& position, uint32_t& value) const;
  std::string Name(uint32_t nameValue) const;
  std::string PackedName(size_t position) const;
  std::string XoredName(size_t position) const;
  void DecodeTables() const;
  void Decode(TTable table, int columns, std::vector<TRow>& rows, bool& sorted) const;
  static const TRow* LastItemAtOrBelow(const std::vector<TRow>& items, bool sorted, uint32_t offset);

  TVXByteView data_;
  bool validFormat_ = false;
  mutable bool decoded_ = false;
  mutable std::vector<TRow> units_, sources_, procedures_, lines_;
  mutable bool unitsSorted_ = true, sourcesSorted_ = true, proceduresSorted_ = true, linesSorted_ = true;
};
