/*
 * Loads the module's ".map" file into a TVXMapScanner and answers address lookups through the
 * shared scanner location code. A module with no file name or an unreadable map gets no scanner,
 * and every lookup then fails.
 */
#include "debuginfo/VXDebugInfoMap.h"

#include "debuginfo/VXScannerLocation.h"

namespace {
// The map scanner under the names every source's lookup asks for.
struct TMapQuestions {
  // Only a reference, valid while one lookup runs.
  const TVXMapScanner& Scanner;
  std::string UnitName(uint32_t offset) const { return Scanner.UnitNameFromOffset(offset); }
  std::string ProcName(uint32_t offset, uint32_t& distance) const { return Scanner.ProcNameFromOffset(offset, distance); }
  int32_t LineNumber(uint32_t offset, uint32_t& distance) const { return Scanner.LineNumberFromOffset(offset, distance); }
  std::string SourceName(uint32_t offset) const { return Scanner.SourceNameFromOffset(offset); }
};
}  // namespace

TVXDebugInfoMap::TVXDebugInfoMap(std::unique_ptr<TVXModuleImage> image) : TVXDebugInfoSource(image->Handle()) {
  std::string fileName = image->FileName();
  if (fileName.empty()) return;
  if (auto text = TVXAbstractMapParser::LoadFile(ChangeFileExt(fileName, ".map")))
    scanner_ = std::make_unique<TVXMapScanner>(std::move(text));
}

bool TVXDebugInfoMap::LocateAddress(uint32_t address, TVXLocationInfo& location) const {
  // Only the scanner's presence is checked here; whether the map holds locations is what HasData
  // reports.
  return scanner_ && LocateThroughScanner(*this, TMapQuestions{*scanner_}, address, location);
}
