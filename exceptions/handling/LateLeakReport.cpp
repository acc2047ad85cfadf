#include "handling/LateLeakReport.h"

#include <string>

#include "capture/ComponentState.h"
#include "capture/ComponentUse.h"
#include "capture/Dispatcher.h"
#include "capture/LeakReport.h"
#include "capture/ReplacedFunctions.h"
#include "capture/SharedOptionsBlock.h"
#include "capture/VeltrixModuleOptionsEx.h"
#include "debuginfo/AddressLocation.h"
#include "debuginfo/ModuleRegistry.h"
#include "handling/InternalFailureReport.h"
#include "options/HostEnvironment.h"
#include "reports/ReportFileNames.h"
#include "rt/RemadeAfterExit.h"

namespace {

// Only trivially destructible state here: it is used after static destructors have run.
HMODULE reportingModule = nullptr;
TVeltrixModuleOptions* lateOptions = nullptr;
TLeakCallbacks reportCallbacks;

void LocateLeak(uint32_t address, TVeltrixStackEntry& entry) {
  LookupAddressLocation(address, GetCurrentThreadId(), entry, false, false);
}

bool FileExists(const std::string& name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

void RecreateEngineState() {
  CreateModulesRegistry();
  TVeltrixModuleInfo* record = ModuleRecordByHandle(reportingModule);
  if (!record || !record->Options) return;
  const std::string dumpFile = DumpFileName(reinterpret_cast<uint32_t>(reportingModule));
  if (FileExists(dumpFile)) record->Options->LoadFromFile(dumpFile);
  lateOptions = TVeltrixModuleOptions::Create<TVeltrixModuleOptionsEx>("", false).release();
  lateOptions->Assign(record->Options.get());
  OpenModuleOptionsBlock();
  RunningModuleOptions = lateOptions;
  CreateThreadsRegistry();
  HandleInRaisingThread = true;
  SwitchComponentOn();
}

void FreeEngineState() {
  SwitchComponentOff();
  HandleInRaisingThread = false;
  FreeThreadsRegistry();
  RunningModuleOptions = nullptr;
  CloseModuleOptionsBlock();
  delete lateOptions;
  lateOptions = nullptr;
  FreeModulesRegistry();
}

// The program's message loop has ended; a quit request still queued would end the
// report's dialog before it shows.
void DropQueuedQuit() {
  MSG message;
  while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

// A failure of a step is the component's own: it is reported as such (to a debugger), and
// the leak report goes on as far as it can.
void Reset() {
  try {
    DropQueuedQuit();
    // An earlier report of the run filled objects that the static destructors have freed.
    RemakeStaticsAfterExit();
    // The leaks' totals first: the leaks are still added when the state cannot be made.
    reportCallbacks.Reset();
    RecreateEngineState();
  } catch (...) {
    ReportInternalError("Internal_ResetLeaks");
  }
}

void AddLeak(const std::string& blockType, uint32_t size, uint32_t count, const TLeakCallStack& calls) {
  try {
    reportCallbacks.AddLeak(blockType, size, count, calls);
  } catch (...) {
    ReportInternalError("Internal_AddLeak");
  }
}

void ShowLeaks() {
  try {
    reportCallbacks.ShowLeaks();
  } catch (...) {
    ReportInternalError("Internal_ShowLeaks");
  }
  try {
    FreeEngineState();
  } catch (...) {
    ShowErrorBox("Error in Internal_ShowLeaks Finalization.");
  }
}

void DeleteOptionsFile() { DeleteFileA(DumpFileName(reinterpret_cast<uint32_t>(reportingModule)).c_str()); }

}  // namespace

TLeakCallbacks LateLeakReportCallbacks(HMODULE module) {
  reportingModule = module;
  LeakLocator = LocateLeak;
  reportCallbacks = LeakReportCallbacks();
  TLeakCallbacks callbacks = reportCallbacks;
  callbacks.Reset = Reset;
  callbacks.AddLeak = AddLeak;
  callbacks.ShowLeaks = ShowLeaks;
  callbacks.CleanUp = DeleteOptionsFile;
  return callbacks;
}
