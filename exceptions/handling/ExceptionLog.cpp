/*
 * Starts and stops the component for this module and registers its four module-table entries.
 * ExceptionLogInit notes the start-up directory and time, builds the module registry and a running
 * options object from this module's record, and installs the capture outside the development
 * environment. ExceptionLogDone waits for background senders, undoes those steps in turn and saves
 * the options file. TCountedModule makes repeated start-ups and shut-downs act once, and RunStep
 * keeps a failing step from stopping the module table.
 */
#include "handling/ExceptionLog.h"

#include <windows.h>

#include <memory>

#include "capture/ApplicationHandler.h"
#include "capture/CodeHooking.h"
#include "capture/ComponentState.h"
#include "capture/ComponentUse.h"
#include "capture/Dispatcher.h"
#include "capture/ForwardingMode.h"
#include "capture/FreezeThread.h"
#include "capture/HandlingSwitches.h"
#include "capture/InternalWarning.h"
#include "capture/LeakDetector.h"
#include "capture/LeakDetectorModule.h"
#include "capture/ReplacedFunctions.h"
#include "capture/SharedOptionsBlock.h"
#include "capture/VeltrixLogList.h"
#include "capture/VeltrixModuleOptionsEx.h"
#include "debuginfo/CallStackBuilder.h"
#include "debuginfo/ModuleOptionData.h"
#include "debuginfo/ModuleRegistry.h"
#include "delivery/DeliveryWarning.h"
#include "delivery/SendThread.h"
#include "delivery/VeltrixClientSocket.h"
#include "reports/ReportFileNames.h"
#include "handling/InternalFailureReport.h"
#include "handling/LateLeakReport.h"
#include "handling/ProcessException.h"
#include "handling/WebHostOutput.h"
#include "options/FileAccess.h"
#include "options/GuardedCall.h"
#include "options/HostEnvironment.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/ModuleTable.h"
#include "rt/StandardErrors.h"

namespace {

// Set only when start-up found this module's options; ExceptionLogDone treats a null value as
// never started and does nothing.
std::unique_ptr<TVeltrixModuleOptions> runningOptions;
std::string startupDirectory;
TDateTime startupTime = 0;
// True only after InstallCapture ran, so shut-down removes the capture, handler and web-host
// output only when they were put in place; in the development environment it stays false.
bool captureInstalled = false;

HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<const char*>(&ThisModule), &module);
  return module;
}

std::string CurrentDirectory() {
  char folder[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof folder, folder);
  return folder;
}

std::string OptionsDumpFileName() { return DumpFileName(reinterpret_cast<uint32_t>(ThisModule())); }

// Deletes the options file that shut-down left, when the process ends, unless the leak
// detector still tracks: its late report reads the file and deletes it afterwards.
struct TDumpFileCleanup {
  ~TDumpFileCleanup() {
    if (!LeakDetectionActive()) DeleteFileA(OptionsDumpFileName().c_str());
  }
} dumpFileCleanup;

// The leak detector's finaliser runs after every other module's but the core run-time's.
void MoveLeakDetectorFinalizerLate() {
  TModuleTable& modules = ProgramModules();
  // Acts on the first entry named kLeakDetectorModule only; when no such module is loaded nothing
  // changes.
  for (size_t i = 0; i < modules.Count(); ++i)
    if (modules.Name(i) == kLeakDetectorModule) return modules.MoveFinalizerLate(kLeakDetectorModule);
}

// A module entry runs its step guarded; the step's failure has been reported and must
// not stop the module table.
void RunStep(TGuardedStep step, const char* name) {
  // Only EAbort is swallowed here; any other exception leaving GuardedCall passes on to the module
  // table's caller.
  try {
    GuardedCall(step, name);
  } catch (const EAbort&) {
  }
}

template <TGuardedStep Init, TGuardedStep Done>
struct TCountedModule {
  // Each Init/Done pair has its own counter, since every template instantiation has its own
  // static. Example: two Initialize and two Finalize calls run Init on the first and Done on the
  // second only; an extra Finalize at zero does nothing.
  static inline int Counter = 0;
  static void Initialize() {
    if (Counter++ == 0) Init();
  }
  static void Finalize() {
    if (Counter > 0 && --Counter == 0) Done();
  }
};

void ECoreInit() { RunStep([] { IsHostIDE(); }, "ECore.Init"); }
void ECoreDone() { RunStep([] {}, "ECore.Done"); }
void EHookInit() { RunStep(HookInit, "EHook.Init"); }
void EHookDone() { RunStep(HookDone, "EHook.Done"); }
void ESocketsInit() { RunStep(StartWinSock, "ESockets.Init"); }
void ESocketsDone() { RunStep(StopWinSock, "ESockets.Done"); }
void ExceptionLogEntryInit() { RunStep(ExceptionLogInit, "ExceptionLog.Init"); }
void ExceptionLogEntryDone() { RunStep(ExceptionLogDone, "ExceptionLog.Done"); }

}  // namespace

void ExceptionLogInit() {
  // The internal-error hook, start-up directory and time are set before any option check, so they
  // hold even when this module carries no option data.
  InternalErrorHook = ReportInternalError;
  startupDirectory = CurrentDirectory();
  startupTime = Now();
  if (!ModuleHasOptionData(ThisModule())) return;
  CreateModulesRegistry();
  const TVeltrixModuleInfo* record = ModuleRecordByHandle(ThisModule());
  // A registry without this module's options is freed again, leaving runningOptions null so
  // shut-down skips everything.
  if (!record || !record->Options) {
    FreeModulesRegistry();
    return;
  }
  // A library of a program that carries the component hands its exceptions to it.
  ForwardingMode = ThisModule() != GetModuleHandleA(nullptr) && ModuleOptionDataCurrent(GetModuleHandleA(nullptr));
  runningOptions = TVeltrixModuleOptions::Create<TVeltrixModuleOptionsEx>("", false);
  runningOptions->Assign(record->Options.get());
  OpenModuleOptionsBlock();
  RunningModuleOptions = runningOptions.get();
  EarlyCallStackBuilder = BuildThreadCallStack;
  DeliveryWarningProc = [](TDeliveryWarningCode code, const std::string& text, const std::string& details) {
    ReportInternalWarning(static_cast<TVeltrixLogErrorCode>(code), text, details);
  };
  CreateEventHandlersList();
  ClearInternalWarning();
  SetExceptionsEnabled(true);
  ProcessExceptionProc = ProcessException;
  // In the development environment start-up stops here: exceptions are processed, but no capture,
  // handler, freeze thread or leak callbacks are installed.
  if (IsHostIDE()) return;
  InstallCapture();
  captureInstalled = true;
  StartWebHostOutput(ThisModule());
  InstallApplicationHandler();
  StartFreezeThread();
  SetLeakCallbacks(LateLeakReportCallbacks(ThisModule()));
  MoveLeakDetectorFinalizerLate();
}

void ExceptionLogDone() {
  if (!runningOptions) return;
  // Background senders are waited for before anything they could use is switched off or freed.
  WaitForBackgroundDelivery();
  // A running handling ends first; the raises that come later pass the component by.
  SwitchComponentOff();
  StopFreezeThread();
  if (captureInstalled) {
    StopWebHostOutput();
    RemoveApplicationHandler();
    RemoveCapture();
    captureInstalled = false;
  }
  // Exceptions stay enabled only if the shutting-down thread itself is enabled; once disabled they
  // stay off.
  if (ExceptionsEnabled()) SetExceptionsEnabled(IsThreadEnabled(GetCurrentThreadId()));
  ClearDisabledThreads();
  // The saved file is deleted later by TDumpFileCleanup, or by the late leak report when the leak
  // detector still tracks.
  if (!IsHostIDE()) runningOptions->SaveToFile(OptionsDumpFileName());
  DeliveryWarningProc = nullptr;
  EarlyCallStackBuilder = nullptr;
  CurrentCallStack.reset();
  FreeEventHandlersList();
  FreeModulesRegistry();
  CloseModuleOptionsBlock();
  RunningModuleOptions = nullptr;
  runningOptions.reset();
  ForwardingMode = false;
}

void AddComponentModules(TModuleTable& modules) {
  modules.Add("ECore", TCountedModule<ECoreInit, ECoreDone>::Initialize, TCountedModule<ECoreInit, ECoreDone>::Finalize);
  modules.Add("EHook", TCountedModule<EHookInit, EHookDone>::Initialize, TCountedModule<EHookInit, EHookDone>::Finalize);
  modules.Add("ESockets", TCountedModule<ESocketsInit, ESocketsDone>::Initialize,
              TCountedModule<ESocketsInit, ESocketsDone>::Finalize);
  modules.Add("ExceptionLog", TCountedModule<ExceptionLogEntryInit, ExceptionLogEntryDone>::Initialize,
              TCountedModule<ExceptionLogEntryInit, ExceptionLogEntryDone>::Finalize);
}

TVeltrixModuleOptions* CurrentVeltrixLogOptions() {
  const TVeltrixModuleInfo* record = ModulesRegistry() ? ModuleRecordByHandle(ThisModule()) : nullptr;
  // Raises when there is no registry, no record for this module, no options in it, or start-up
  // never published the running options.
  if (!record || !record->Options || !RunningModuleOptions)
    throw EAssertionFailed(
        "\r\nCannot use 'CurrentVeltrixLogOptions' function without activate Veltrix.\r\nTo activate Veltrix use the "
        "new IDE \"Project/Veltrix Options...\" menu. (ExceptionLog.cpp)");
  return RunningModuleOptions;
}

std::string StartupDirectory() { return startupDirectory; }
TDateTime StartupTime() { return startupTime; }
