/*
 * Wraps a module image in a TVXPeTD32Image and routes address lookups to its TD32 scanner through
 * the shared location code, taking ModuleName as the unit name.
 */
#include "debuginfo/VXDebugInfoTD32.h"

#include "debuginfo/VXScannerLocation.h"

namespace {
struct TTD32Questions {
  const TVXTD32InfoScanner& Scanner;
  std::string UnitName(uint32_t offset) const { return Scanner.ModuleName(offset); }
  std::string ProcName(uint32_t offset, uint32_t& distance) const { return Scanner.ProcName(offset, distance); }
  int32_t LineNumber(uint32_t offset, uint32_t& distance) const { return Scanner.LineNumber(offset, distance); }
  std::string SourceName(uint32_t offset) const { return Scanner.SourceName(offset); }
};
}  // namespace

TVXDebugInfoTD32::TVXDebugInfoTD32(std::unique_ptr<TVXModuleImage> image) : TVXDebugInfoSource(image->Handle()) {
  // A zero handle leaves image_ empty, so HasData is false and LocateAddress fails without reading
  // memory.
  if (image->Handle() != 0) image_ = std::make_unique<TVXPeTD32Image>(*image);
}

bool TVXDebugInfoTD32::LocateAddress(uint32_t address, TVXLocationInfo& location) const {
  return HasData() && LocateThroughScanner(*this, TTD32Questions{*image_->Scanner()}, address, location);
}
