#pragma once
#include <memory>
#include <string>

#include "capture/VXDebugInfoSource.h"
#include "debuginfo/VXBinDebugScanner.h"
#include "debuginfo/VXModuleImage.h"

// A module's JDBG data: its "JCLDEBUG" section read in place, else the ".jdbg" file
// beside it.
class TVXDebugInfoJedy : public TVXDebugInfoSource {
 public:
  explicit TVXDebugInfoJedy(std::unique_ptr<TVXModuleImage> image);

  bool HasData() const override { return scanner_ && scanner_->ValidFormat(); }
  bool LocateAddress(uint32_t address, TVXLocationInfo& location) const override;

 private:
  std::unique_ptr<TVXModuleImage> image_;  // keeps the section's memory reachable
  std::string fileData_;
  std::unique_ptr<TVXBinDebugScanner> scanner_;
};
