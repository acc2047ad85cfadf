#pragma once
#include <memory>
#include <string>

#include "debuginfo/VXModuleImage.h"
#include "debuginfo/VXTD32InfoScanner.h"

// Finds a loaded module's TD32 data: in its image through the PE debug directory, else
// in the ".tds" file beside it; keeps it only when it parses.
class TVXPeTD32Image {
 public:
  explicit TVXPeTD32Image(const TVXModuleImage& image);
  TVXPeTD32Image(const TVXPeTD32Image&) = delete;
  TVXPeTD32Image& operator=(const TVXPeTD32Image&) = delete;

  bool TD32DataPresent() const { return scanner_ != nullptr; }
  const TVXTD32InfoScanner* Scanner() const { return scanner_.get(); }

 private:
  bool FindInImage(const TVXModuleImage& image);
  bool FindInFile(const TVXModuleImage& image);

  std::string fileData_;  // the ".tds" file when the data comes from there
  std::unique_ptr<TVXTD32InfoScanner> scanner_;
};
