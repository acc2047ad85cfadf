// A library built with the component, loaded by RaiseProbeProgram.exe: in a thread of its
// own it raises the way the program asks (see RaiseProbeProgram.cpp).
#include <windows.h>

#include <string>

#include "RaiseProbes.h"
#include "handling/ExceptionLog.h"
#include "rt/ModuleTable.h"
#include "rt/RuntimeModule.h"

namespace {

DWORD WINAPI RaiseAfterACatch(void*) {
  RaiseHandledProbe();
  RaiseReportedProbe();
  return 0;
}

DWORD WINAPI Rethrow(void*) {
  RethrowOnly();
  return 0;
}

DWORD WINAPI RethrowAfterAnInnerCatch(void*) {
  RethrowAfterInnerCatch();
  return 0;
}

}  // namespace

// Runs the probe of that name ("reuse", "rethrow", "nested") in a thread of the library.
extern "C" __declspec(dllexport) void RaiseInLibraryThread(const char* probe) {
  const std::string name = probe;
  HANDLE thread = CreateThread(nullptr, 0,
                               name == "reuse"     ? RaiseAfterACatch
                               : name == "rethrow" ? Rethrow
                                                   : RethrowAfterAnInnerCatch,
                               nullptr, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    ProgramModules().Add("Runtime", InitializeRuntime, FinalizeRuntime);
    AddComponentModules(ProgramModules());
    ProgramModules().Initialize();
  } else if (reason == DLL_PROCESS_DETACH) {
    ProgramModules().Finalize();
  }
  return TRUE;
}
