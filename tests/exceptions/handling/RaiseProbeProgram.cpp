// A console program built with the component (RaiseProbePlain.exe: the same without an
// option block, its component not started) and RaiseProbeLibrary.dll, built with the
// component too. Reports go to standard output and to the log in the folder given last;
// each exception object prints its address and message when it is made.
//   RaiseProbeProgram reuse <folder>       the library, in a thread of its own, raises an
//                                          exception and catches it, then raises another
//                                          that no handler takes
//   RaiseProbeProgram rethrow program|library|caught <folder>
//                                          in a catch block, `throw;` raises the exception
//                                          again and no handler takes it: the program in
//                                          its main thread, or the library in a thread of
//                                          its own; or the program's handler outside
//                                          catches it and hands it to the application
//                                          object. The block prints where the exception
//                                          was first raised.
//   RaiseProbeProgram nested program|library <folder>
//                                          the same after the catch block raised and
//                                          caught another exception
//   RaiseProbeProgram loadfree <n> <folder>  loads and frees the library n times; after
//                                          each free it waits until the threads the load
//                                          started have ended (a minute at most)
//   RaiseProbeProgram threadloadfree <n> <folder>  the same in a thread of the program
//   RaiseProbeProgram quickloadfree <n> <folder>  loads and frees it n times in a row, then
//                                          waits for the threads
// The program prints "done" when it is through and ends with exit code 0.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "RaiseProbes.h"
#include "capture/ComponentState.h"
#include "handling/ExceptionLog.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/ModuleTable.h"
#include "rt/RuntimeModule.h"
#include "ui/Application.h"

namespace {

constexpr char kLibrary[] = "RaiseProbeLibrary.dll";

void RaiseInLibraryThread(const char* probe) {
  HMODULE library = LoadLibraryA(kLibrary);
  if (!library) {
    std::printf("%s not loaded: %lu\n", kLibrary, GetLastError());
    return;
  }
  reinterpret_cast<void (*)(const char*)>(reinterpret_cast<void*>(GetProcAddress(library, "RaiseInLibraryThread")))(
      probe);
  FreeLibrary(library);
}

void RethrowInProgram(const std::string& mode) {
  if (mode == "rethrow") RethrowOnly();
  if (mode == "nested") RethrowAfterInnerCatch();
}

int ThreadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    count += entry.th32OwnerProcessID == GetCurrentProcessId();
  CloseHandle(snapshot);
  return count;
}

void WaitForThreads(int count) {
  for (int waited = 0; ThreadsOfThisProcess() > count; waited += 10) {
    if (waited > 60000) {
      std::printf("threads still run after a minute\n");
      return;
    }
    Sleep(10);
  }
}

int loadings = 0;
bool quickly = false;

DWORD WINAPI LoadAndFree(void*) {
  const int threads = ThreadsOfThisProcess();
  for (int i = 0; i < loadings; ++i) {
    HMODULE library = LoadLibraryA(kLibrary);
    if (!library) {
      std::printf("%s not loaded: %lu\n", kLibrary, GetLastError());
      return 1;
    }
    FreeLibrary(library);
    if (!quickly) WaitForThreads(threads);
  }
  WaitForThreads(threads);
  return 0;
}

void LoadAndFreeInThread() {
  HANDLE thread = CreateThread(nullptr, 0, LoadAndFree, nullptr, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  ProgramModules().Add("Runtime", InitializeRuntime, FinalizeRuntime);
  AddComponentModules(ProgramModules());
  ProgramModules().Initialize();
  if (ComponentActive) RunningModuleOptions->SetLogFolder(argv[argc - 1]);
  const std::string place = argc > 3 ? argv[2] : "";
  if (mode == "reuse" || (place == "library" && (mode == "rethrow" || mode == "nested")))
    RaiseInLibraryThread(mode.c_str());
  if (place == "program") RethrowInProgram(mode);
  if (place == "caught") {
    // As the class library's message loop hands what escapes to the application object.
    try {
      RethrowInProgram(mode);
    } catch (...) {
      Application->HandleException(nullptr);
    }
  }
  if (mode == "loadfree" || mode == "threadloadfree" || mode == "quickloadfree") {
    loadings = argc > 3 ? std::atoi(argv[2]) : 1;
    quickly = mode == "quickloadfree";
    if (mode == "threadloadfree")
      LoadAndFreeInThread();
    else
      LoadAndFree(nullptr);
  }
  std::printf("done\n");
  std::fflush(stdout);
  ProgramModules().Finalize();
  return 0;
}
