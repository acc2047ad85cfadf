#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "debuginfo/VXModuleImage.h"

// One entry of a loaded module's section table.
struct TVXPeSection {
  std::string Name;  // the 8 name bytes, cut at the first zero
  uint32_t VirtualSize = 0;
  uint32_t VirtualAddress = 0;
  uint32_t RawSize = 0;
};

// The PE headers of a loaded module, read through its memory. Valid only when the image
// shows at least 64 readable bytes with the DOS signature, a non-zero new-header offset,
// 248 readable bytes there and the PE signature.
class TVXPeImage {
 public:
  explicit TVXPeImage(const TVXModuleImage& image);

  bool Valid() const { return valid_; }
  const std::vector<TVXPeSection>& Sections() const { return sections_; }
  // The first section whose name begins with the 8 bytes of `name` (zero-padded).
  std::optional<TVXPeSection> FindSection(const std::string& name) const;
  std::optional<TVXPeSection> FindSectionAt(uint32_t virtualAddress) const;
  uint32_t DebugDirectoryAddress() const { return debugDirectoryAddress_; }
  uint32_t DebugDirectorySize() const { return debugDirectorySize_; }

 private:
  void ReadHeaders(const TVXModuleImage& image);

  bool valid_ = false;
  std::vector<TVXPeSection> sections_;
  uint32_t debugDirectoryAddress_ = 0;
  uint32_t debugDirectorySize_ = 0;
};
