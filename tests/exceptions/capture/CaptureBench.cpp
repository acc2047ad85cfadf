// Cost of exceptions with the capture installed, beside the same exceptions without it,
// in one run: a caught throw at stack depths 5 and 50, and a processor fault turned into
// an exception and caught; last with handled exceptions reported (each catch then hands
// its exception to the dispatcher). Not a test; run by hand under Wine:
//   cmake --build build/win32 --target CaptureBench && tools/wine-run.sh build/win32/tests/exceptions/capture/CaptureBench.exe
#include <windows.h>

#include <cstdio>

#include "capture/ComponentState.h"
#include "capture/Dispatcher.h"
#include "options/OptionBits.h"
#include "capture/ReplacedFunctions.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/RuntimeModule.h"
#include "rt/StandardErrors.h"

namespace {

__attribute__((noipa)) void ThrowAt(int depth) {
  if (depth <= 1) throw EConvertError("bench");
  ThrowAt(depth - 1);
  asm volatile("");
}

__attribute__((noipa)) void FaultAt(volatile int* address) { *address = 1; }

// Microseconds per caught exception, over a fixed number of rounds.
template <class Raise>
double MicrosecondsPerCatch(int rounds, Raise raise) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < rounds; ++i) {
    try {
      raise();
    } catch (const Exception&) {
    }
  }
  QueryPerformanceCounter(&end);
  return 1e6 * static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart / rounds;
}

struct TFigures {
  double Depth5, Depth50, Fault;
};

TFigures Measure(int rounds = 20000) {
  return {MicrosecondsPerCatch(rounds, [] { ThrowAt(5); }), MicrosecondsPerCatch(rounds, [] { ThrowAt(50); }),
          MicrosecondsPerCatch(rounds, [] { FaultAt(nullptr); })};
}

}  // namespace

int main() {
  InitializeRuntime();
  Measure();  // warm-up
  const TFigures inactive = Measure();
  auto options = TVeltrixModuleOptions::Create("", false);
  options->SetActive(true);
  RunningModuleOptions = options.get();
  InstallCapture();
  const TFigures active = Measure();
  options->SetBehaviourOptions(boReportHandledExceptions);
  const TFigures reported = Measure(2000);
  RemoveCapture();
  std::printf("%-30s %12s %12s %8s %12s %8s\n", "caught exception", "inactive us", "active us", "ratio", "reported us",
              "ratio");
  const auto line = [](const char* name, double off, double on, double reporting) {
    std::printf("%-30s %12.2f %12.2f %8.2f %12.2f %8.2f\n", name, off, on, on / off, reporting, reporting / off);
  };
  line("throw at depth 5", inactive.Depth5, active.Depth5, reported.Depth5);
  line("throw at depth 50", inactive.Depth50, active.Depth50, reported.Depth50);
  line("access violation converted", inactive.Fault, active.Fault, reported.Fault);
  FinalizeRuntime();
}
