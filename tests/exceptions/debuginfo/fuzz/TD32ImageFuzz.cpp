// libFuzzer driver: TD32 data, and the same bytes as a loaded module's image whose PE
// headers lead to TD32 data behind a debug directory or to a "JCLDEBUG" section.
#include "BufferModuleImage.h"
#include "debuginfo/VXDebugInfoJedy.h"
#include "debuginfo/VXDebugInfoTD32.h"
#include "debuginfo/VXTD32InfoScanner.h"
#include "fuzz/FuzzQueries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TVXTD32InfoScanner scanner(data, size);
  if (scanner.ValidData())
    AskEverything(scanner, [&](uint32_t offset) { return scanner.ModuleName(offset); }, data, size);
  std::vector<uint8_t> image(data, data + size);
  constexpr uint32_t kHandle = 0x10000000;
  TVXDebugInfoTD32 td32(std::make_unique<TBufferModuleImage>(kHandle, image, ""));
  TVXDebugInfoJedy jedy(std::make_unique<TBufferModuleImage>(kHandle, image, ""));
  TVXLocationInfo location;
  for (uint32_t offset : FuzzOffsets(data, size)) {
    td32.LocateAddress(kHandle + 0x1000 + offset, location);
    jedy.LocateAddress(kHandle + 0x1000 + offset, location);
  }
  return 0;
}
