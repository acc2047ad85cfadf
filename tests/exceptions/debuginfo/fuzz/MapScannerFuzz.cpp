// libFuzzer driver: a detailed map file's text.
#include <string>

#include "debuginfo/VXMapScanner.h"
#include "fuzz/FuzzQueries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TVXMapScanner scanner(std::string(reinterpret_cast<const char*>(data), size));
  for (uint32_t offset : FuzzOffsets(data, size)) {
    uint32_t distance = 0;
    scanner.UnitNameFromOffset(offset);
    scanner.ProcNameFromOffset(offset, distance);
    scanner.LineNumberFromOffset(offset, distance);
    scanner.SourceNameFromOffset(offset);
  }
  return 0;
}
