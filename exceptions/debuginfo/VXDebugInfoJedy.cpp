/*
 * Builds the JDBG scanner for one module and answers address lookups through the shared scanner
 * location code. The data comes from the module's "JCLDEBUG" section when the PE headers list one,
 * else from the whole ".jdbg" file read into fileData_, which the scanner then reads in place.
 */
#include "debuginfo/VXDebugInfoJedy.h"

#include <algorithm>

#include "debuginfo/VXPeImage.h"
#include "debuginfo/VXScannerLocation.h"

namespace {
// Adapts the scanner to the question names LocateThroughScanner calls; it holds only a reference,
// valid for one lookup.
struct TJedyQuestions {
  const TVXBinDebugScanner& Scanner;
  std::string UnitName(uint32_t offset) const { return Scanner.UnitName(offset); }
  std::string ProcName(uint32_t offset, uint32_t& distance) const { return Scanner.ProcName(offset, distance); }
  int32_t LineNumber(uint32_t offset, uint32_t& distance) const { return Scanner.LineNumber(offset, distance); }
  std::string SourceName(uint32_t offset) const { return Scanner.SourceName(offset); }
};
}  // namespace

TVXDebugInfoJedy::TVXDebugInfoJedy(std::unique_ptr<TVXModuleImage> image)
    : TVXDebugInfoSource(image->Handle()), image_(std::move(image)) {
  TVXPeImage pe(*image_);
  if (auto section = pe.Valid() ? pe.FindSection("JCLDEBUG") : std::nullopt) {
    // The smaller of the two sizes keeps the scanner within both the section's in-memory extent
    // and its raw data.
    uint32_t size = std::min(section->RawSize, section->VirtualSize);
    if (const uint8_t* data = image_->Readable(image_->Handle() + section->VirtualAddress, size))
      scanner_ = std::make_unique<TVXBinDebugScanner>(data, size);
    // Once the section exists the file is not tried, even when its memory is unreadable and no
    // scanner is made.
    return;
  }
  std::string fileName = image_->FileName();
  // The scanner points into fileData_, so the string must not change afterwards; it is declared
  // before scanner_ and so is destroyed after it.
  if (!fileName.empty() && ReadWholeFile(ChangeFileExt(fileName, ".jdbg"), fileData_))
    scanner_ = std::make_unique<TVXBinDebugScanner>(reinterpret_cast<const uint8_t*>(fileData_.data()), fileData_.size());
}

bool TVXDebugInfoJedy::LocateAddress(uint32_t address, TVXLocationInfo& location) const {
  return HasData() && LocateThroughScanner(*this, TJedyQuestions{*scanner_}, address, location);
}
