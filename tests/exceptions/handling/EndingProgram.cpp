// A console program built with the component that meets a fault while it ends, or an
// exception whose object the heap placed where a handled one's lay. The log goes to the
// folder given last.
//   EndingProgram return <folder>         main returns (no Halt); then a static object's
//                                         destructor writes to address 0
//   EndingProgram halt <folder>           the same after Halt(0): the component has shut
//                                         down by then
//   EndingProgram race <folder>           a worker writes to address 0 as the main
//                                         thread calls Halt(0)
//   EndingProgram reuse main|worker <folder>
//                                         a handled exception, then one of the same class
//                                         raised by another procedure and reported after
//                                         a catch: the application object's handler in the
//                                         main thread, the end of a thread object in a
//                                         worker. Each object prints its address.
#include <windows.h>

#include <cstdio>
#include <string>

#include "capture/ComponentState.h"
#include "capture/LeakDetectorModule.h"
#include "handling/ExceptionLog.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/ModuleTable.h"
#include "rt/RuntimeModule.h"
#include "rt/Thread.h"
#include "ui/Application.h"

namespace {

// Opaque to the optimiser: a null pointer it cannot see is dereferenced as written.
[[gnu::noipa]] volatile int* NullPointer() { return nullptr; }
[[gnu::noipa]] void WriteToAddressZero() { *NullPointer() = 1; }

bool faultAtEnd = false;

// Made before main, destroyed by exit after main returned or Halt finalised the modules.
struct TFaultingAtEnd {
  ~TFaultingAtEnd() {
    if (faultAtEnd) WriteToAddressZero();
  }
} faultingAtEnd;

class EProbe : public Exception {
 public:
  explicit EProbe(const std::string& message) : Exception(message) {
    std::printf("object %08X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
    std::fflush(stdout);
  }
  QUILLORY_CLASS_INFO(EProbe, Exception)
};

[[gnu::noipa]] void RaiseHandledProbe() {
  try {
    throw EProbe("handled");
  } catch (const EProbe&) {
  }
}

[[gnu::noipa]] void RaiseReportedProbe() { throw EProbe("reported"); }

// The class library's message loop: what escapes goes to the application object.
void RaiseInMainThread() {
  RaiseHandledProbe();
  try {
    RaiseReportedProbe();
  } catch (...) {
    Application->HandleException(nullptr);
  }
}

class TProbeThread : public TThread {
 protected:
  void Execute() override {
    RaiseHandledProbe();
    RaiseReportedProbe();
  }
};

void RaiseInThreadObject() {
  TProbeThread thread;
  thread.Start();
  thread.WaitFor();
}

HANDLE go = nullptr;

DWORD WINAPI FaultWhenTold(void*) {
  WaitForSingleObject(go, INFINITE);
  WriteToAddressZero();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  ProgramModules().Add("Runtime", InitializeRuntime, FinalizeRuntime);
  AddLeakDetectorModule(ProgramModules());
  AddComponentModules(ProgramModules());
  ProgramModules().Initialize();
  RunningModuleOptions->SetLogFolder(argv[argc - 1]);
  if (mode == "reuse") {
    if (std::string(argv[2]) == "main")
      RaiseInMainThread();
    else
      RaiseInThreadObject();
  }
  if (mode == "race") {
    go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(CreateThread(nullptr, 0, FaultWhenTold, nullptr, 0, nullptr));
    Sleep(10);
    SetEvent(go);
  }
  faultAtEnd = mode == "return" || mode == "halt";
  std::printf("ends\n");
  std::fflush(stdout);
  if (mode == "return") return 0;
  Halt(0);
}
