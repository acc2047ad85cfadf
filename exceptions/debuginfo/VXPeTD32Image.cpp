/*
 * Locates a module's TD32 debug data and builds a scanner over it: first in the bytes the loader
 * mapped, reached through the PE debug directory, otherwise in the module's ".tds" file read whole
 * into fileData_, which the scanner then points into. A scanner whose parse fails is dropped, so
 * TD32DataPresent stays false.
 */
#include "debuginfo/VXPeTD32Image.h"

#include "debuginfo/VXPeImage.h"

namespace {
constexpr uint32_t kDebugEntrySize = 28;
}

TVXPeTD32Image::TVXPeTD32Image(const TVXModuleImage& image) {
  if (!FindInImage(image)) FindInFile(image);
  if (scanner_ && !scanner_->ValidData()) {
    // The scanner is reset before fileData_ is cleared because it reads those bytes.
    scanner_.reset();
    fileData_.clear();
  }
}

// The raw data of the first entry of the debug directory, read where the loader put it.
bool TVXPeTD32Image::FindInImage(const TVXModuleImage& image) {
  TVXPeImage pe(image);
  if (!pe.Valid() || pe.DebugDirectorySize() == 0 || !pe.FindSectionAt(pe.DebugDirectoryAddress())) return false;
  const uint8_t* entry = image.Readable(image.Handle() + pe.DebugDirectoryAddress(), kDebugEntrySize);
  if (!entry) return false;
  TVXByteView view(entry, kDebugEntrySize);
  uint32_t size = view.U32(16);
  const uint8_t* data = image.Readable(image.Handle() + view.U32(20), size);
  // A null pointer from Readable ends here as well, since HasTD32Trailer rejects null data.
  if (!TVXTD32InfoParser::HasTD32Trailer(data, size)) return false;
  scanner_ = std::make_unique<TVXTD32InfoScanner>(data, size);
  return true;
}

bool TVXPeTD32Image::FindInFile(const TVXModuleImage& image) {
  std::string fileName = image.FileName();
  if (fileName.empty() || !ReadWholeFile(ChangeFileExt(fileName, ".tds"), fileData_)) return false;
  const auto* data = reinterpret_cast<const uint8_t*>(fileData_.data());
  if (!TVXTD32InfoParser::HasTD32Trailer(data, fileData_.size())) {
    fileData_.clear();
    return false;
  }
  scanner_ = std::make_unique<TVXTD32InfoScanner>(data, fileData_.size());
  return true;
}
