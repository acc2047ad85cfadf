// A small console program run by UnhandledExceptionTest as a child process: each mode
// ends in a way that must be seen from outside (exit code and output).
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "rt/ModuleTable.h"
#include "rt/RuntimeModule.h"
#include "rt/StandardErrors.h"

namespace {

void ReportFinalised() { std::fprintf(stderr, "finalised\n"); }

__attribute__((noinline)) void ThrowUnhandled() {
  std::fprintf(stderr, "thrower %08X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(&ThrowUnhandled)));
  throw EConvertError("'31.02.' is not a valid date");
}

__attribute__((noinline)) int ReadNull() { return *static_cast<volatile int*>(nullptr); }

DWORD WINAPI ThreadThatThrows(void*) {
  ThrowUnhandled();
  return 0;
}

LONG WINAPI EndQuietly(EXCEPTION_POINTERS* pointers) {
  std::fprintf(stderr, "system handler %08lX\n", pointers->ExceptionRecord->ExceptionCode);
  std::fflush(stderr);
  return EXCEPTION_EXECUTE_HANDLER;
}

// memcpy of the system's C library, so that the fault lies in foreign code.
void CopyInSystemLibrary(void* target, const void* source, size_t size) {
  using TMemcpy = void* (*)(void*, const void*, size_t);
  auto systemMemcpy =
      reinterpret_cast<TMemcpy>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "memcpy")));
  systemMemcpy(target, source, size);
}

// Made before main: its destructor runs while exit runs, after Halt finalised the modules.
struct TAtExit {
  void (*Run)() = nullptr;
  ~TAtExit() {
    if (Run) Run();
  }
} atExit;

HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
HANDLE faultingThread = nullptr;

DWORD WINAPI ThreadThatFaultsWhenTold(void*) {
  WaitForSingleObject(go, INFINITE);
  return ReadNull();
}

void FaultInDestructor() { ReadNull(); }

// The destructor waits for a thread that faults meanwhile: the process ends anyway.
void WaitForAFaultingThread() {
  SetEvent(go);
  WaitForSingleObject(faultingThread, INFINITE);
  std::fprintf(stderr, "the thread ended\n");
}

}  // namespace

int main(int argc, char** argv) {
  SetErrorMode(SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(EndQuietly);
  ProgramModules().Add("Runtime", InitializeRuntime, FinalizeRuntime);
  ProgramModules().Add("Report", nullptr, ReportFinalised);
  ProgramModules().Initialize();
  const char* mode = argc > 1 ? argv[1] : "";

  if (!std::strcmp(mode, "throw")) ThrowUnhandled();
  if (!std::strcmp(mode, "fault")) ReadNull();
  if (!std::strcmp(mode, "thread")) {
    HANDLE thread = CreateThread(nullptr, 0, ThreadThatThrows, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeThread(thread, &exitCode);
    std::fprintf(stderr, "thread exit code %lu\n", exitCode);
  }
  if (!std::strcmp(mode, "foreign")) {
    try {
      CopyInSystemLibrary(nullptr, "data", 5);
    } catch (...) {
      std::fprintf(stderr, "converted\n");
    }
  }
  if (!std::strcmp(mode, "destructor")) atExit.Run = FaultInDestructor;
  if (!std::strcmp(mode, "exiting")) {
    faultingThread = CreateThread(nullptr, 0, ThreadThatFaultsWhenTold, nullptr, 0, nullptr);
    atExit.Run = WaitForAFaultingThread;
  }
  Halt(0);
}
