#include "debuginfo/DebugInfoSources.h"

// The readers of the three kinds join this table as they are built; until then a module
// without option data is resolved through its exports alone.
const std::vector<TDebugInfoSourceFactory>& DebugInfoSourceKinds() {
  static const std::vector<TDebugInfoSourceFactory> kinds;
  return kinds;
}

bool CreateDebugInfoSource(uint32_t moduleHandle, std::unique_ptr<TVXDebugInfoSource>& source,
                           const std::vector<TDebugInfoSourceFactory>& kinds) {
  if (source) return false;
  for (const TDebugInfoSourceFactory& make : kinds) {
    std::unique_ptr<TVXDebugInfoSource> candidate = make(moduleHandle);
    if (candidate && candidate->HasData()) {
      source = std::move(candidate);
      return true;
    }
  }
  return false;
}
