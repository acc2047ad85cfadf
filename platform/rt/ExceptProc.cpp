#include "rt/ExceptProc.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "rt/LoaderLock.h"
#include "rt/ModuleTable.h"
#include "rt/ProcessEnding.h"
#include "rt/RaiseHook.h"
#include "rt/ThreadEndDestructors.h"

TExceptProc ExceptProc = DefaultExceptProc;

namespace {

constexpr DWORD kReportsBoundMs = 10000;

const DWORD mainThreadID = GetCurrentThreadId();
std::terminate_handler previousTerminateHandler;

// Another thread's exception that no handler takes: once the program ends, the run-time
// reports it and ends the process with exit code 1 (the program may begin to end while
// the report is made). The process's last step waits for the reports in progress (at most
// 10 s) and closes the way to new ones, so that a report is never cut off by the end and
// the process ends with the exit code the report stands for.
std::atomic<int> otherThreadsReports = 0;
std::atomic<bool> otherThreadsReportsClosed = false;

void BeginOtherThreadsReport() {
  ++otherThreadsReports;
  if (!otherThreadsReportsClosed) return;
  // Too late to report: the process ends at once, with the program's exit code.
  --otherThreadsReports;
  Sleep(INFINITE);
}

void EndOtherThreadsReport() { --otherThreadsReports; }

void CloseOtherThreadsReports() {
  otherThreadsReportsClosed = true;
  for (DWORD waited = 0; otherThreadsReports > 0 && waited < kReportsBoundMs; waited += 10) Sleep(10);
}

// Registered before every static object's destructor, so that exit runs it after them.
struct TLastAtExit {
  TLastAtExit() { std::atexit(CloseOtherThreadsReports); }
};
[[gnu::init_priority(101)]] const TLastAtExit lastAtExit;

[[noreturn]] void RuntimeTerminateHandler() {
  // An exception that escapes the exception procedure itself ends here again.
  thread_local bool reporting = false;
  if (reporting) std::abort();
  reporting = true;
  const TThrownObject thrown = CaughtObject();
  const TRaiseInfo& last = LastRaise();
  const bool lastRaise = last.Thrown.Object == thrown.Object;
  if (!lastRaise || !last.Reported) {
    const bool otherThread = !EndsTheProgram() && !InThreadEndDestructor();
    if (otherThread) BeginOtherThreadsReport();
    ExceptProc(thrown, lastRaise ? last.Address : 0);
    // While the program ends, nobody is left to go on without this thread: unless a
    // watcher of the raises reported it, the run-time ends the process, without waiting
    // for the thread that ends it. A thread's end goes on.
    if (otherThread && ProcessEnding() && !(lastRaise && last.Reported)) TerminateProcess(GetCurrentProcess(), 1);
    if (otherThread) EndOtherThreadsReport();
  }
  reporting = false;
  EndUnhandled();
}

}  // namespace

uint32_t MainThreadID() { return mainThreadID; }

bool IsConsoleProgram() {
  auto* image = reinterpret_cast<const BYTE*>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI;
}

void DefaultExceptProc(const TThrownObject& thrown, uintptr_t address) {
  char text[1024];
  if (thrown.Type)
    std::snprintf(text, sizeof text, "Exception %s at %08X: %s", thrown.ClassName().c_str(),
                  static_cast<unsigned>(address), thrown.Message().c_str());
  else
    std::snprintf(text, sizeof text, "Abnormal program termination");
  if (IsConsoleProgram()) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
  } else {
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
  }
}

bool EndsTheProgram() { return GetCurrentThreadId() == mainThreadID || IsEndingThread(); }

void EndUnhandled() {
  if (InThreadEndDestructor()) ReturnFromThreadEndDestructor();
  if (EndsTheProgram()) Halt(1);
  // Ended under the loader's lock, the thread would keep it, and the process could never end.
  if (LoaderLockHeldByCallingThread()) LeaveLoaderNotification();
  ExitThread(1);
}

void InstallTerminateHandler() { previousTerminateHandler = std::set_terminate(RuntimeTerminateHandler); }

void RemoveTerminateHandler() { std::set_terminate(previousTerminateHandler); }
