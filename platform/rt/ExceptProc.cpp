#include "rt/ExceptProc.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "rt/ModuleTable.h"
#include "rt/ProcessEnding.h"
#include "rt/RaiseHook.h"
#include "rt/RaisesInFlight.h"

TExceptProc ExceptProc = DefaultExceptProc;

namespace {

const DWORD mainThreadID = GetCurrentThreadId();
std::terminate_handler previousTerminateHandler;

[[noreturn]] void RuntimeTerminateHandler() {
  // An exception that escapes the exception procedure itself ends here again.
  thread_local bool reporting = false;
  if (reporting) std::abort();
  reporting = true;
  // Landed by the catch that std::terminate's caller began: in flight until it ends.
  BeginRaiseFlight();
  const TThrownObject thrown = CaughtObject();
  const TRaiseInfo& last = LastRaise();
  const bool lastRaise = last.Thrown.Object == thrown.Object;
  if (!lastRaise || !last.Reported) {
    ExceptProc(thrown, lastRaise ? last.Address : 0);
    // While the program ends, nobody is left to go on without this thread: the run-time
    // ends the process, without waiting for the thread that ends it.
    if (ProcessEnding() && !EndsTheProgram()) TerminateProcess(GetCurrentProcess(), 1);
  }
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
  if (EndsTheProgram()) Halt(1);
  LandThreadRaises();
  ExitThread(1);
}

void InstallTerminateHandler() { previousTerminateHandler = std::set_terminate(RuntimeTerminateHandler); }

void RemoveTerminateHandler() { std::set_terminate(previousTerminateHandler); }
