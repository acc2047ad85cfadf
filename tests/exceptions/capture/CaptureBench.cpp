// Cost of exceptions with the capture installed, beside the same exceptions without it,
// in one run: a caught throw at stack depths 5 and 50, and a processor fault turned into
// an exception and caught; last with handled exceptions reported (each catch then hands
// its exception to the dispatcher). The plain and the captured figures come from
// interleaved pairs of short blocks (the raise and end-of-catch hooks switched between
// them, so the plain side runs neither of the capture's), so that a
// change in the machine's load weighs on both alike. Not a test; run by hand under Wine:
//   cmake --build build/win32 --target CaptureBench && tools/wine-run.sh build/win32/tests/exceptions/capture/CaptureBench.exe
#include <windows.h>

#include <cstdio>

#include "capture/ComponentState.h"
#include "capture/Dispatcher.h"
#include "options/OptionBits.h"
#include "capture/ReplacedFunctions.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/EndCatchHook.h"
#include "rt/RaiseHook.h"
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
  double Depth5 = 0, Depth50 = 0, Fault = 0;
};

TFigures Measure(int rounds) {
  return {MicrosecondsPerCatch(rounds, [] { ThrowAt(5); }), MicrosecondsPerCatch(rounds, [] { ThrowAt(50); }),
          MicrosecondsPerCatch(rounds, [] { FaultAt(nullptr); })};
}

void Accumulate(TFigures& sum, const TFigures& block, int pairs) {
  sum.Depth5 += block.Depth5 / pairs;
  sum.Depth50 += block.Depth50 / pairs;
  sum.Fault += block.Fault / pairs;
}

// The run-time's hooks that the capture replaces.
struct THooks {
  TRaiseHook Raise;
  TEndCatchHook EndCatch;

  static THooks Current() { return {RaiseHook, EndCatchHook}; }
  void Install() const {
    RaiseHook = Raise;
    EndCatchHook = EndCatch;
  }
};

// Pairs of blocks, plain (the hooks the capture replaced) then captured.
void MeasurePairs(const THooks& plainHooks, TFigures& plain, TFigures& captured, int pairs = 20, int rounds = 1000) {
  const THooks capture = THooks::Current();
  for (int i = 0; i < pairs; ++i) {
    plainHooks.Install();
    Accumulate(plain, Measure(rounds), pairs);
    capture.Install();
    Accumulate(captured, Measure(rounds), pairs);
  }
}

}  // namespace

int main() {
  InitializeRuntime();
  auto options = TVeltrixModuleOptions::Create("", false);
  options->SetActive(true);
  RunningModuleOptions = options.get();
  const THooks plainHooks = THooks::Current();
  InstallCapture();
  Measure(2000);  // warm-up
  TFigures inactive, active;
  MeasurePairs(plainHooks, inactive, active);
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
