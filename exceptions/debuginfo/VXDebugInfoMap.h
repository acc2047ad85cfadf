#pragma once
#include <memory>

#include "capture/VXDebugInfoSource.h"
#include "debuginfo/VXMapScanner.h"
#include "debuginfo/VXModuleImage.h"

// A module's detailed map file: the module's file name with the extension ".map".
class TVXDebugInfoMap : public TVXDebugInfoSource {
 public:
  explicit TVXDebugInfoMap(std::unique_ptr<TVXModuleImage> image);

  // Only a map that names code units and procedures can answer; an unrelated or damaged
  // ".map" file beside the module must not shut out the other sources.
  bool HasData() const override { return scanner_ && scanner_->HasLocations(); }
  bool LocateAddress(uint32_t address, TVXLocationInfo& location) const override;
  const TVXMapScanner* Scanner() const { return scanner_.get(); }

 private:
  std::unique_ptr<TVXMapScanner> scanner_;
};
