// A console program that starts the exception component through its module table, as a
// program built with the component does, and meets an exception the way the mode says:
//   report              an exception no handler takes, in a second thread: the report
//                       goes to standard output and the program goes on (exit code 0)
//   twice               the same exception twice, with repeated reports counted in the
//                       log (HandlingProgram.vxf beside the program)
//   terminate           the same exception under a filter that ends the program
//   restart <marker>    the same under a filter that restarts it; each run appends a line
//                       to the marker file and the second run ends normally
//   limit               the same exception five times under an error limit of three in a
//                       minute that ends the program
//   newversion          the exception once, counted in the log when repeated, and a new
//                       log started when the log's last report names another version
//   request             (HandlingWindowProgram.exe) the detailed dialog, then the request
//                       for the steps to reproduce
//   link                (HandlingWindowProgram.exe) the classic dialog, whose link opens
//                       the detailed one
//   veto                (HandlingWindowProgram.exe) the classic dialog offers to end the
//                       program; a handler of the program refuses the first request
//   freeze <folder>     (HandlingWindowProgram.exe) a main window that stops answering
//                       for 3 s while its thread allocates and frees, under a freeze
//                       limit of 1 s; the log in the folder keeps the report
//   synchronize         the exception raised by a method that a thread of the class
//                       library has the main thread run, and escaping that thread
//   suspended           the exception while other threads hold the heaps', the loader's
//                       and the environment's locks nearly all the time and the options
//                       keep every other thread suspended for the handling; prints the
//                       suspend count an idle thread had while the report was written
//   internal | silent   a guarded step of the component fails with an error / a silent
//                       abort
//   order               prints the order in which shut-down will run the modules'
//                       finalisers (a module "Basics" between the run-time's and the
//                       leak detector's)
//   heldoptions         (HandlingLeakProgram.exe, with leak detection) a block leaks,
//                       and the options file that shut-down leaves for the leak report
//                       is held open by a module that finalises between the two
//   imports             prints the import entry of RaiseException after start-up and
//                       after shut-down (HandlingProgramPlain.exe, the same program
//                       without an option block, leaves the component inactive)
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LockingThreads.h"
#include "capture/ComponentState.h"
#include "capture/LeakDetectorModule.h"
#include "capture/ReplacedFunctions.h"
#include "capture/VeltrixLogList.h"
#include "handling/ExceptionLog.h"
#include "options/GuardedCall.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/ReportFileNames.h"
#include "rt/ModuleTable.h"
#include "rt/RuntimeModule.h"
#include "rt/StandardErrors.h"
#include "rt/Thread.h"

namespace {

std::string mode;

TVeltrixExceptionFilter FilterWithAction(uint8_t action) {
  return {true, "EConvertError", {}, 0, 1, 2, action};
}

// The options of the option block, with the filters and settings of the mode.
void SetModeOptions() {
  TVeltrixModuleOptions* options = RunningModuleOptions;
  if (!options) return;
  if (mode == "twice") options->SetLogOptions(options->LogOptions() | loCountDuplicates);
  if (mode == "terminate") options->ExceptionsFilters().Add(FilterWithAction(1));
  if (mode == "restart") options->ExceptionsFilters().Add(FilterWithAction(2));
  if (mode == "limit") {
    options->SetErrorsLimitAction(1);
    options->SetErrorsLimitCount(3);
    options->SetErrorsLimitMinutes(1);
  }
  if (mode == "newversion") options->SetLogOptions(options->LogOptions() | loCountDuplicates | loDeleteOnNewVersion);
  if (mode == "suspended")
    options->SetBehaviourOptions(options->BehaviourOptions() | boSuspendLibraryThreads | boSuspendWindowsThreads);
  if (mode == "link") options->SetExceptionDialogType(2);
  if (mode == "veto") {
    options->SetExceptionDialogType(2);
    options->SetTerminateBtnOperation(1);
    options->SetTerminateBtnAfter(0);
  }
  if (mode == "freeze") {
    options->SetExceptionDialogType(0);
    options->SetFreezeTimeout(1);
    options->SetFreezeActivate(true);
  }
  if (mode == "request") {
    options->SetExceptionDialogType(3);
    options->SetLogOptions(options->LogOptions() | loAskReproduceSteps);
  }
}

int RaiseCount() {
  if (mode == "twice") return 2;
  if (mode == "freeze" || mode == "heldoptions") return 0;
  if (mode == "suspended") return 0;
  if (mode == "synchronize") return 0;
  return mode == "limit" ? 5 : 1;
}

[[gnu::noinline]] void RaiseTheError() { throw EConvertError("'31.02.' is not a valid date"); }

void FailingStep() {
  if (mode == "silent") throw EAbort();
  throw EConvertError("the step failed");
}

void RunFailingStep() {
  try {
    GuardedCall(FailingStep, "Probe.Step");
  } catch (const EAbort&) {
  }
}

DWORD WINAPI RaiseUnhandled(void*) {
  RaiseTheError();
  return 0;
}

class TSynchronizedRaise : public TThread {
 protected:
  void Execute() override { Synchronize(RaiseTheError); }
};

void RaiseInAThread() {
  HANDLE thread = CreateThread(nullptr, 0, RaiseUnhandled, nullptr, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

// noipa: the import entry is read anew at each call.
[[gnu::noipa]] const char* RaiseExceptionEntryKind() {
  const void* entry = reinterpret_cast<const void*>(&RaiseException);
  if (entry == reinterpret_cast<const void*>(&RaiseExceptionEntry)) return "component";
  return entry == reinterpret_cast<const void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "RaiseException"))
             ? "system"
             : "other";
}

// A handling that waits for good on a lock ends the run with exit code 3. Started before
// the component, so the component neither knows nor suspends this thread.
DWORD WINAPI EndAHungRun(void*) {
  Sleep(90000);
  TerminateProcess(GetCurrentProcess(), 3);
  return 0;
}

TLockingThreads* lockingThreads = nullptr;
DWORD workerSuspendCount = 0;

void NoteWorkerWhileReported(const void*, DWORD) { workerSuspendCount = lockingThreads->WorkerSuspendCount(); }

void RaiseWhileLocksAreHeld() {
  TLockingThreads threads;
  lockingThreads = &threads;
  StandardOutputObserver = NoteWorkerWhileReported;
  RaiseInAThread();
  StandardOutputObserver = nullptr;
  lockingThreads = nullptr;
}

// Refuses the first request to end the program.
void VetoFirstTermination(void*, const TVeltrixExceptionRecord&, int action, bool& continueStep) {
  static bool vetoed = false;
  if (action != 8 || vetoed) return;
  vetoed = true;
  continueStep = false;
}

TVeltrixEventHandlers vetoHandlers;

// The window stays silent while its thread allocates and frees, most of the time inside
// the heap's lock.
void FreezeWhileAllocating() {
  HWND window = CreateWindowExA(0, "STATIC", "Frozen", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  std::vector<std::unique_ptr<char[]>> blocks(64);
  const DWORD start = GetTickCount();
  for (unsigned i = 0; GetTickCount() - start < 3000; ++i) blocks[i % blocks.size()].reset(new char[16 + i % 4096]);
  DestroyWindow(window);
}

char* volatile leakedBlock = nullptr;

// Finalised after the component's main module wrote the options file, before the leak
// report reads it: the file stays open, shared with nobody, to the end of the process.
void HoldTheOptionsFile() {
  CreateFileA(DumpFileName(reinterpret_cast<uint32_t>(GetModuleHandleA(nullptr))).c_str(), GENERIC_READ, 0, nullptr,
              OPEN_EXISTING, 0, nullptr);
}

// Each run appends a line; true on the first run.
bool FirstRun(const std::string& marker) {
  const bool first = GetFileAttributesA(marker.c_str()) == INVALID_FILE_ATTRIBUTES;
  std::ofstream(marker, std::ios::app | std::ios::binary) << (first ? "first run\n" : "second run\n");
  return first;
}

}  // namespace

int main(int argc, char** argv) {
  mode = argc > 1 ? argv[1] : "";
  if (mode == "restart" && (argc < 3 || !FirstRun(argv[2]))) return 0;
  if (mode == "suspended") CloseHandle(CreateThread(nullptr, 0, EndAHungRun, nullptr, 0, nullptr));
  ProgramModules().Add("Runtime", InitializeRuntime, FinalizeRuntime);
  if (mode == "order") ProgramModules().Add("Basics", nullptr, nullptr);  // further run-time modules
  if (mode == "heldoptions") ProgramModules().Add("Basics", nullptr, HoldTheOptionsFile);
  AddLeakDetectorModule(ProgramModules());
  AddComponentModules(ProgramModules());
  ProgramModules().Initialize();
  if (mode == "order") {
    for (size_t index : ProgramModules().FinalizationOrder()) std::printf("%s ", ProgramModules().Name(index).c_str());
    std::printf("\n");
    Halt(0);
  }
  SetModeOptions();
  if (mode == "freeze" && argc > 2) RunningModuleOptions->SetLogFolder(argv[2]);
  if (mode == "veto") {
    vetoHandlers.ExceptionActionNotify.Routine = VetoFirstTermination;
    RegisterEventHandlers(vetoHandlers);
  }
  if (mode == "freeze") FreezeWhileAllocating();
  if (mode == "heldoptions") leakedBlock = new char[16];
  if (mode == "internal" || mode == "silent") RunFailingStep();
  if (mode == "imports") {
    std::printf("active %d, started %s", ComponentActive ? 1 : 0, RaiseExceptionEntryKind());
    ProgramModules().Finalize();
    std::printf(", ended %s\n", RaiseExceptionEntryKind());
    return 0;
  }
  if (mode == "synchronize") {
    TSynchronizedRaise thread;
    thread.Start();
    thread.WaitFor();
  }
  if (mode == "suspended") {
    RaiseWhileLocksAreHeld();
    std::printf("worker's suspend count while reported: %lu\n", workerSuspendCount);
  }
  // Twice from one place: the call stacks, and so the bug identifiers, are the same.
  for (int i = 0; i < RaiseCount(); ++i) RaiseInAThread();
  std::printf("goes on\n");
  std::fflush(stdout);
  Halt(0);
}
