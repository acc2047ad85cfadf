#include "debuginfo/DebugInfoSources.h"

#include "debuginfo/VXDebugInfoJedy.h"
#include "debuginfo/VXDebugInfoMap.h"
#include "debuginfo/VXDebugInfoTD32.h"
#include "debuginfo/VXLoadedModuleImage.h"

namespace {
template <typename TSource>
std::unique_ptr<TVXDebugInfoSource> MakeSource(uint32_t moduleHandle) {
  return std::make_unique<TSource>(LoadedModuleImage(moduleHandle));
}
}  // namespace

// Built at static initialisation, before leak tracking starts, and never destroyed: the
// leak report at the end of the process, after the static destructors, still registers
// modules.
const std::vector<TDebugInfoSourceFactory>& DebugInfoSourceKinds() {
  static const std::vector<TDebugInfoSourceFactory>& kinds = *new std::vector<TDebugInfoSourceFactory>{
      MakeSource<TVXDebugInfoMap>, MakeSource<TVXDebugInfoTD32>, MakeSource<TVXDebugInfoJedy>};
  return kinds;
}

namespace {
const std::vector<TDebugInfoSourceFactory>& builtAtStart = DebugInfoSourceKinds();
}  // namespace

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
