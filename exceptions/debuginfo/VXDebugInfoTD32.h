#pragma once
#include <memory>

#include "capture/VXDebugInfoSource.h"
#include "debuginfo/VXModuleImage.h"
#include "debuginfo/VXPeTD32Image.h"

// A module's TD32 data, in its image or in the ".tds" file beside it.
class TVXDebugInfoTD32 : public TVXDebugInfoSource {
 public:
  explicit TVXDebugInfoTD32(std::unique_ptr<TVXModuleImage> image);

  bool HasData() const override { return image_ && image_->Scanner() && image_->Scanner()->ValidData(); }
  bool LocateAddress(uint32_t address, TVXLocationInfo& location) const override;

 private:
  std::unique_ptr<TVXPeTD32Image> image_;
};
