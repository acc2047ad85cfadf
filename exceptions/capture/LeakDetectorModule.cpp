/*
 * Starts the leak detector when the module starts, using the switches in the plain header of the
 * option data resource, and registers the at-exit finish as the module's finaliser.
 */
#include "capture/LeakDetectorModule.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "capture/LeakDetector.h"
#include "options/HostEnvironment.h"
#include "rt/ModuleTable.h"

namespace {

constexpr uint32_t kOptionDataMagic = 0x000FAB10;

// The plain header of the option data: magic, version, date-time, then the flags byte
// and a byte that hands the decision to the main program's header.
struct TOptionDataSwitches {
  uint8_t Flags = 0;
  bool MainProgramDecides = false;
};

// Zero switches, which leave detection off, come back when the resource is missing, cannot be
// locked, is shorter than 16 bytes or lacks the magic. The length check keeps bytes 14 and 15
// inside the resource.
TOptionDataSwitches OptionDataSwitches(HMODULE module) {
  HRSRC resource = FindResourceA(module, "VXDATA", MAKEINTRESOURCEA(10));  // RCDATA
  if (!resource || SizeofResource(module, resource) < 16) return {};
  const auto* header = static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
  uint32_t magic = 0;
  if (!header || (std::memcpy(&magic, header, sizeof magic), magic != kOptionDataMagic)) return {};
  return {header[14], header[15] != 0};
}

HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<const char*>(&ThisModule), &module);
  return module;
}

void StartFromOptionData() {
  try {
    TOptionDataSwitches switches = OptionDataSwitches(ThisModule());
    HMODULE program = GetModuleHandleA(nullptr);
    // Only a module other than the program itself can defer. The program's header then replaces
    // both switches, and gives zeros when it has none.
    if (switches.MainProgramDecides && program != ThisModule()) switches = OptionDataSwitches(program);
    StartLeakDetection(switches.Flags);
  } catch (...) {
    ShowErrorBox("Error in ELeaks Initialization.");
  }
}

}  // namespace

void AddLeakDetectorModule(TModuleTable& modules) {
  modules.Add(kLeakDetectorModule, StartFromOptionData, FinishLeakDetectionAtExit);
}
