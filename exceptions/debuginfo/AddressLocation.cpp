/*
 * Locates a code address by trying three sources in turn, each filling the same stack entry: the
 * module's own debug records, then its debug-information source, then its exported functions. A
 * shared flag, on by default, decides whether the component's own units are passed to the record
 * reader as hidden.
 */
#include "debuginfo/AddressLocation.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "debuginfo/ComponentUnits.h"
#include "debuginfo/LocationNames.h"
#include "debuginfo/ModuleRegistry.h"
#include "debuginfo/ProcedurePrologue.h"
#include "debuginfo/OwnDebugRecords.h"

namespace {

std::atomic<bool> componentUnitsHidden{true};

bool LookupOwnTables(uint32_t address, TVeltrixStackEntry& entry) {
  TVeltrixModuleInfo* module = entry.ModuleInfo;
  if (!module || !module->OwnDebugRecords) return false;
  TOwnRecordsReader reader;
  reader.ModuleHandle = module->Handle;
  reader.Version = module->OptionDataVersion;
  reader.DataReadable = module->DataReadable;
  reader.Password = module->Password;
  // Lets the record reader test the code at a procedure start, accepting either a frame prologue
  // or what StartsWithPushBx accepts.
  reader.StartsWithFrame = [](uint32_t start) {
    const void* code = reinterpret_cast<const void*>(start);
    return HasFramePrologue(code) || StartsWithPushBx(code);
  };
  // While hiding is off this stays unset, so no unit is treated as hidden.
  if (componentUnitsHidden) reader.IsHiddenUnit = IsComponentUnit;
  return LookupOwnDebugRecords(*module->OwnDebugRecords, reader, address, entry);
}

bool LookupByDebugSource(uint32_t address, TVeltrixStackEntry& entry) {
  TVeltrixModuleInfo* module = entry.ModuleInfo;
  if (!module || !module->DebugInfoSource) return false;
  TVXLocationInfo location;
  // A location without a procedure name counts as a miss, so the exports still get their turn.
  if (!module->DebugInfoSource->LocateAddress(address, location) || location.ProcedureName.empty()) return false;
  FillFromDebugLocation(location, entry);
  return true;
}

void LookupExports(uint32_t address, TVeltrixStackEntry& entry) {
  // Kind, address and line are set again whatever the earlier lookups left in them. The kind is
  // Nothing without a module and ModuleOnly with one, and a name is filled in only when a function
  // range holds the address.
  entry.EntryKind = TStackEntryKind::Nothing;
  entry.Address = address;
  entry.LineNumber = 0;
  if (!entry.ModuleInfo) return;
  entry.EntryKind = TStackEntryKind::ModuleOnly;
  const TVeltrixFunctionsList& functions = entry.ModuleInfo->Functions;
  const int index = FindFunctionByAddress(functions, address);
  if (index >= 0) SplitExportName(functions.Items(index)->Name, entry);
}

}  // namespace

bool IsComponentUnit(const std::string& unitName) {
  // File names are ASCII; the run-time's comparison without case would consult the locale
  // at every step of the search, which every located frame makes.
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  const auto less = [&](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return lower(x) < lower(y); });
  };
  const auto& units = ComponentUnitNames();
  // binary_search gives correct answers only when ComponentUnitNames is sorted by this same
  // case-ignoring order.
  return std::binary_search(units.begin(), units.end(), unitName, less);
}

void SetComponentUnitsHidden(bool hidden) { componentUnitsHidden = hidden; }

void LookupAddressLocation(uint32_t address, uint32_t threadID, TVeltrixStackEntry& entry, bool runningThread,
                           bool errorLine) {
  // The entry is reset first, so nothing from a previous use survives a lookup that finds little.
  entry = TVeltrixStackEntry();
  entry.ModuleInfo = ModuleRecordByAddress(address);
  entry.RunningThreadFlag = runningThread;
  entry.ErrorLineFlag = errorLine;
  entry.LeakEntryFlag = false;
  entry.ThreadID = threadID;
  entry.Address = address;
  if (LookupOwnTables(address, entry)) return;
  if (LookupByDebugSource(address, entry)) return;
  LookupExports(address, entry);
}
