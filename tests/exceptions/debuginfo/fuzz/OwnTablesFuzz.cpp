// libFuzzer driver: a module's option block (first byte 0) or its own line tables as
// they stand after inflating (first byte 1), looked up at addresses taken from the data,
// through the index and by reading the tables from their start: the two answers must be
// the same.
#include <cstdlib>
#include <string>
#include <vector>

#include "debuginfo/OptionBlockReader.h"
#include "debuginfo/OwnDebugRecords.h"
#include "fuzz/FuzzQueries.h"
#include "options/VeltrixModuleOptions.h"

namespace {

// Hides about half the units, as the component's own units are hidden.
bool HidesOddNames(const std::string& unitName) { return unitName.size() % 2 != 0; }

void LookUp(const std::vector<uint8_t>& tables, const uint8_t* data, size_t size, bool readable) {
  TOwnRecordsReader reader;
  reader.ModuleHandle = 0;
  reader.Version = 6000;
  reader.DataReadable = readable;
  if (size % 3 == 0) reader.IsHiddenUnit = HidesOddNames;
  TOwnDebugTables indexed(tables);
  TMemoryStream plain(tables);
  for (uint32_t offset : FuzzOffsets(data, size)) {
    TVeltrixStackEntry viaIndex, fromStart;
    const bool found = LookupOwnDebugRecords(indexed, reader, offset + 4096, viaIndex);
    if (found != LookupOwnDebugRecords(plain, reader, offset + 4096, fromStart) ||
        viaIndex.EntryKind != fromStart.EntryKind || viaIndex.UnitName != fromStart.UnitName ||
        viaIndex.ClassName != fromStart.ClassName || viaIndex.ProcedureName != fromStart.ProcedureName ||
        viaIndex.LineNumber != fromStart.LineNumber || viaIndex.LineOffset != fromStart.LineOffset)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] == 1) {
    LookUp(std::vector<uint8_t>(data + 1, data + size), data, size, size % 2 == 0);
    return 0;
  }
  TVeltrixModuleInfo record;
  record.Options = TVeltrixModuleOptions::Create("fuzz", false);
  if (ReadResourceOptionData(data + 1, size - 1, record, TOptionBlockSources{}) && record.OwnDebugRecords) {
    const std::vector<uint8_t> tables(record.OwnDebugRecords->Memory(),
                                      record.OwnDebugRecords->Memory() + record.OwnDebugRecords->Size());
    LookUp(tables, data, size, record.DataReadable);
  }
  TVeltrixModuleInfo appended;
  appended.Options = TVeltrixModuleOptions::Create("fuzz", false);
  ReadAppendedOptionData(data + 1, size - 1, appended, false);
  return 0;
}
