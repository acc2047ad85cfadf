// A console program built with the component that meets one fault of the table in the
// main thread or in a worker thread, and keeps its log in the given folder:
//   FaultProgram <fault> main|worker <log folder>
// A worker's fault ends the worker alone: the program then writes "goes on" and ends
// with exit code 0. The main thread's ends the program.
#include <windows.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "capture/ComponentState.h"
#include "capture/LeakDetectorModule.h"
#include "handling/ExceptionLog.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/ModuleTable.h"
#include "rt/RuntimeModule.h"
#include "rt/StandardErrors.h"

namespace {

using TProcedure = void (*)();

// Opaque to the optimiser: a null pointer it cannot see is dereferenced as written.
[[gnu::noipa]] volatile int* NullPointer() { return nullptr; }
[[gnu::noipa]] TProcedure NullProcedure() { return nullptr; }
[[gnu::noipa]] int Zero() { return 0; }

[[gnu::noipa]] void WriteToAddressZero() { *NullPointer() = 1; }

[[gnu::noipa]] void ReadUnmappedAddress() {
  void* page = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  VirtualFree(page, 0, MEM_RELEASE);
  std::printf("unmapped %08X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(page)));
  std::fflush(stdout);
  (void)*static_cast<volatile int*>(page);
}

// The empty statements after the calls keep them calls: a jump would leave no return
// address in the faulting procedure.
[[gnu::noipa]] void ExecuteAtAddressZero() {
  NullProcedure()();
  asm volatile("");
}

[[gnu::noipa]] void ExecuteOnNoExecutePage() {
  auto* page = static_cast<unsigned char*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  page[0] = 0xC3;  // ret
  std::printf("page %08X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(page)));
  std::fflush(stdout);
  reinterpret_cast<TProcedure>(page)();
  asm volatile("");
}

[[gnu::noipa]] void DivideByZero() {
  volatile int quotient = 1 / Zero();
  (void)quotient;
}

[[gnu::noipa]] void IllegalInstruction() { asm volatile("ud2"); }

[[gnu::noipa]] void PrivilegedInstruction() { asm volatile("hlt"); }

// The depth limit is never reached (the stack ends long before); it only gives the recursion an end.
[[gnu::noipa]] int OverflowTheStack(int depth) {
  if (depth == 1 << 30) return 0;
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  return OverflowTheStack(depth + 1) + frame[0];
}
[[gnu::noipa]] void OverflowStack() {
  OverflowTheStack(0);
  asm volatile("");
}

[[gnu::noipa]] void ThrowStandardError() { throw std::runtime_error("the standard library's error"); }

[[gnu::noipa]] void ThrowPlatformError() { throw EConvertError("'31.02.' is not a valid date"); }

const std::map<std::string, TProcedure> kFaults = {
    {"write0", WriteToAddressZero},        {"readunmapped", ReadUnmappedAddress},
    {"exec0", ExecuteAtAddressZero},       {"execnx", ExecuteOnNoExecutePage},
    {"div0", DivideByZero},                {"illegal", IllegalInstruction},
    {"privileged", PrivilegedInstruction}, {"overflow", OverflowStack},
    {"standard", ThrowStandardError},      {"platform", ThrowPlatformError},
};

TProcedure fault = nullptr;

DWORD WINAPI RunFault(void*) {
  fault();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || !kFaults.count(argv[1])) return 2;
  fault = kFaults.at(argv[1]);
  ProgramModules().Add("Runtime", InitializeRuntime, FinalizeRuntime);
  AddLeakDetectorModule(ProgramModules());
  AddComponentModules(ProgramModules());
  ProgramModules().Initialize();
  RunningModuleOptions->SetLogFolder(argv[3]);
  if (std::string(argv[2]) == "main") {
    RunFault(nullptr);
  } else {
    HANDLE thread = CreateThread(nullptr, 0, RunFault, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  std::printf("goes on\n");
  std::fflush(stdout);
  Halt(0);
}
