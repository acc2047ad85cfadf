#pragma once
#include <cstdint>
#include <string>

#include "capture/VXDebugInfoSource.h"

// The lookup every debug-information source makes through its scanner: the unit of the
// code offset (none ends the lookup), the procedure with its distance from the start,
// the line, the source file and the line's distance from the procedure's first line.
template <typename TScanner>
bool LocateThroughScanner(const TVXDebugInfoSource& source, const TScanner& scanner, uint32_t address,
                          TVXLocationInfo& location) {
  uint32_t offset = source.GetCodeOffset(address);
  location.UnitName = scanner.UnitName(offset);
  if (location.UnitName.empty()) return false;
  location.Address = address;
  uint32_t distance = 0;
  location.ProcedureName = scanner.ProcName(offset, distance);
  uint32_t unused = 0;
  location.LineNumber = scanner.LineNumber(offset, unused);
  location.SourceName = scanner.SourceName(offset);
  location.Source = &source;
  location.LineOffset = location.LineNumber - scanner.LineNumber(offset - distance, unused);
  return true;
}
