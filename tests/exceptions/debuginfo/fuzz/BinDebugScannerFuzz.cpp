// libFuzzer driver: JDBG data. The check sum is left to the data's own flag.
#include "debuginfo/VXBinDebugScanner.h"
#include "fuzz/FuzzQueries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TVXBinDebugScanner scanner(data, size);
  if (scanner.ValidFormat())
    AskEverything(scanner, [&](uint32_t offset) { return scanner.UnitName(offset); }, data, size);
  return 0;
}
