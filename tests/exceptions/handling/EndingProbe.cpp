// A console program whose end meets other threads in every state: built with the
// component (EndingProbe) and without an option block, so that the component never starts
// (EndingProbePlain). The log goes to the folder given last; the exit code is 7 unless an
// exception ends the program.
//   EndingProbe <scenario> <end> <folder>
// Scenarios:
//   killed          a worker's raise unwinds through a destructor that stops; the worker
//                   is killed there (TerminateThread)
//   exitthread      the destructor ends the worker with ExitThread
//   waits-static    the destructor waits for an event that a static object's destructor sets
//   waits-atexit    the same event, set by an atexit procedure
//   joins-caught    a static object's destructor lets a worker raise for the first time in
//                   the process and waits for it; the worker catches its exception
//   joins-uncaught  the same; no handler takes the worker's exception
//   threadend-local a thread_local object's destructor raises as its thread ends
//   threadend-fault a thread_local object's destructor (noexcept) faults as its thread ends
//   threadend-tls   the program's TLS callback faults as a thread ends
//   loop            four workers raise and catch in a loop
//   spawn           a worker creates short threads that raise and catch, without end
// Ends: return (from main), exit, halt (Halt), exit-thread and halt-thread (another
// thread calls exit or Halt while the main thread waits).
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture/ComponentState.h"
#include "capture/LeakDetectorModule.h"
#include "handling/ExceptionLog.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/ModuleTable.h"
#include "rt/RuntimeModule.h"

namespace {

constexpr int kExitCode = 7;
constexpr int kLoopThreads = 4;
constexpr int kCatchesBeforeTheEnd = 400;
constexpr int kThreadsBeforeTheEnd = 200;

class EProbe : public Exception {
 public:
  using Exception::Exception;
  QUILLORY_CLASS_INFO(EProbe, Exception)
};

[[gnu::noipa]] volatile int* NullPointer() { return nullptr; }
[[gnu::noipa]] void WriteToAddressZero() { *NullPointer() = 1; }
[[gnu::noipa]] void ThrowProbe(const char* message) { throw EProbe(message); }

HANDLE NewEvent() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

HANDLE Start(LPTHREAD_START_ROUTINE routine, void* parameter = nullptr) {
  return CreateThread(nullptr, 0, routine, parameter, 0, nullptr);
}

// A worker's raise that unwinds through a destructor which tells the main thread and then
// does what the scenario asks.
const HANDLE unwinding = NewEvent();
const HANDLE endReached = NewEvent();
void (*inUnwinding)() = nullptr;

struct TStopsTheUnwinding {
  ~TStopsTheUnwinding() {
    SetEvent(unwinding);
    inUnwinding();
  }
};

void StopForGood() { Sleep(INFINITE); }
void EndTheThread() { ExitThread(0); }
void WaitForTheEnd() { WaitForSingleObject(endReached, INFINITE); }

[[gnu::noipa]] void RaiseThroughTheStop() {
  TStopsTheUnwinding stop;
  ThrowProbe("unwinding");
}

DWORD WINAPI RaiseAndCatchThroughTheStop(void*) {
  try {
    RaiseThroughTheStop();
  } catch (const EProbe&) {
  }
  return 0;
}

// Destroyed while exit runs (made before main).
struct TSetsEndReached {
  ~TSetsEndReached() { SetEvent(endReached); }
} setsEndReached;

void SetEndReachedAtExit() { SetEvent(endReached); }

const HANDLE go = NewEvent();

DWORD WINAPI RaiseWhenTold(void* caught) {
  WaitForSingleObject(go, INFINITE);
  if (!caught) ThrowProbe("joined");
  try {
    ThrowProbe("joined");
  } catch (const EProbe&) {
  }
  return 0;
}

// Destroyed while exit runs: the worker raises then, the first raise of the process.
struct TJoinsAWorker {
  HANDLE Worker = nullptr;
  ~TJoinsAWorker() {
    if (!Worker) return;
    SetEvent(go);
    WaitForSingleObject(Worker, INFINITE);
  }
} joiner;

struct TRaisesAtThreadEnd {
  ~TRaisesAtThreadEnd() noexcept(false) { ThrowProbe("thread end"); }
};

DWORD WINAPI EndWithARaisingThreadLocal(void*) {
  thread_local TRaisesAtThreadEnd raising;
  (void)&raising;
  return 0;
}

struct TFaultsAtThreadEnd {
  ~TFaultsAtThreadEnd() { WriteToAddressZero(); }
};

DWORD WINAPI EndWithAFaultingThreadLocal(void*) {
  thread_local TFaultsAtThreadEnd faulting;
  (void)&faulting;
  return 0;
}

std::atomic<DWORD> faultingAtItsEnd = 0;

void NTAPI FaultAtAThreadsEnd(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_DETACH && faultingAtItsEnd == GetCurrentThreadId()) WriteToAddressZero();
}

DWORD WINAPI EndWithAFaultingTlsCallback(void*) {
  faultingAtItsEnd = GetCurrentThreadId();
  return 0;
}

std::atomic<int> catches = 0;

DWORD WINAPI RaiseAndCatchForever(void*) {
  for (;;) {
    try {
      ThrowProbe("loop");
    } catch (const EProbe&) {
      ++catches;
    }
  }
}

DWORD WINAPI RaiseAndCatchOnce(void*) {
  try {
    ThrowProbe("short");
  } catch (const EProbe&) {
    ++catches;
  }
  return 0;
}

DWORD WINAPI SpawnForever(void*) {
  for (;;) {
    if (HANDLE thread = Start(RaiseAndCatchOnce)) CloseHandle(thread);
  }
}

void WaitForCatches(int count) {
  while (catches < count) Sleep(1);
}

// Starts the scenario; returns once the program's end may come.
bool RunScenario(const std::string& scenario) {
  if (scenario == "killed" || scenario == "exitthread") {
    inUnwinding = scenario == "killed" ? StopForGood : EndTheThread;
    HANDLE worker = Start(RaiseAndCatchThroughTheStop);
    WaitForSingleObject(unwinding, INFINITE);
    if (scenario == "killed") TerminateThread(worker, 0);
    WaitForSingleObject(worker, INFINITE);
  } else if (scenario == "waits-static" || scenario == "waits-atexit") {
    if (scenario == "waits-atexit") std::atexit(SetEndReachedAtExit);
    inUnwinding = WaitForTheEnd;
    CloseHandle(Start(RaiseAndCatchThroughTheStop));
    WaitForSingleObject(unwinding, INFINITE);
  } else if (scenario == "joins-caught" || scenario == "joins-uncaught") {
    joiner.Worker = Start(RaiseWhenTold, scenario == "joins-caught" ? &joiner : nullptr);
  } else if (scenario.starts_with("threadend-")) {
    HANDLE worker = Start(scenario == "threadend-local"   ? EndWithARaisingThreadLocal
                          : scenario == "threadend-fault" ? EndWithAFaultingThreadLocal
                                                          : EndWithAFaultingTlsCallback);
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
  } else if (scenario == "loop") {
    for (int i = 0; i < kLoopThreads; ++i) CloseHandle(Start(RaiseAndCatchForever));
    WaitForCatches(kCatchesBeforeTheEnd);
  } else if (scenario == "spawn") {
    CloseHandle(Start(SpawnForever));
    WaitForCatches(kThreadsBeforeTheEnd);
  } else {
    return false;
  }
  return true;
}

DWORD WINAPI HaltHere(void*) { Halt(kExitCode); }
DWORD WINAPI ExitHere(void*) { std::exit(kExitCode); }

}  // namespace

// The program's own TLS callback, run by the loader at every thread's start and end.
extern "C" {
extern ULONG _tls_index;
__attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK probeTlsCallback = FaultAtAThreadsEnd;
}

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  (void)_tls_index;  // links the TLS directory in
  const std::string end = argv[2];
  ProgramModules().Add("Runtime", InitializeRuntime, FinalizeRuntime);
  AddLeakDetectorModule(ProgramModules());
  AddComponentModules(ProgramModules());
  ProgramModules().Initialize();
  if (RunningModuleOptions) RunningModuleOptions->SetLogFolder(argv[3]);
  if (!RunScenario(argv[1])) return 2;
  if (end == "halt") Halt(kExitCode);
  if (end == "exit") std::exit(kExitCode);
  if (end == "halt-thread" || end == "exit-thread") {
    CloseHandle(Start(end == "halt-thread" ? HaltHere : ExitHere));
    Sleep(INFINITE);
  }
  return kExitCode;
}
