// Time to compose a full report (every section, 20 threads with 60-entry call stacks):
// once from fixed values (the layout alone), and once as the handling does it: the call
// stacks of 20 real threads waiting 60 calls deep built and resolved through this
// program's own tables, then the report composed from them with the running system's
// values, thread registry, disassembly and memory dump; beside the 50 ms budget.
//   cmake --build build/win32 --target ReportBench && tools/wine-run.sh build/win32/tests/exceptions/reports/ReportBench.exe
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "ReportFixture.h"
#include "capture/VeltrixThreadsList.h"
#include "debuginfo/ModuleRegistry.h"
#include "reports/LiveReportSources.h"
#include "reports/ReportTexts.h"
#include "support/WaitingThreads.h"

namespace {

constexpr double kBudgetMs = 50;
constexpr int kThreads = 20;
constexpr int kDepth = 60;

template <class Compose>
double MedianMs(int runs, Compose compose) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    compose();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

[[gnu::noinline]] uint32_t HereAddress() { return reinterpret_cast<uint32_t>(__builtin_return_address(0)); }

}  // namespace

int main() {
  CreateModulesRegistry();
  RefreshModulesList();
  TReportFixture fixture;
  FillLargeStack(fixture, kThreads, kDepth);
  TReportInputs inputs = fixture.Inputs();
  const double layout = MedianMs(21, [&] { BuildLogText(inputs, fixture); });
  const size_t length = LastReportText.size();

  TWaitingThreads threads(kThreads, kDepth);
  TVeltrixStackList built;
  threads.BuildStacks(built);  // reads the own tables once
  TVeltrixThreadsList registry;
  TExceptionFacts facts;
  facts.Address = HereAddress();
  facts.StackPointer = reinterpret_cast<uint32_t>(__builtin_frame_address(0));
  facts.ProgramStart = Now();
  facts.HandlingStart = Now();
  inputs.Modules = ModulesRegistry();
  inputs.Stack = &built;
  const double stacks = MedianMs(5, [&] {
    built.Clear();
    threads.BuildStacks(built);
  });
  const double live = MedianMs(5, [&] {
    built.Clear();
    threads.BuildStacks(built);
    TLiveReportSources sources(*fixture.options, facts, &registry);
    BuildLogText(inputs, sources);
  });

  std::printf("report of %d threads x %d entries: %zu characters from fixed values, %d entries built\n", kThreads,
              kDepth, length, built.Count());
  std::printf("%-44s %9s %9s\n", "", "ms", "/ budget");
  std::printf("%-44s %9.2f %9.2f\n", "layout from fixed values", layout, layout / kBudgetMs);
  std::printf("%-44s %9.2f %9.2f\n", "call stacks built with look-ups (alone)", stacks, stacks / kBudgetMs);
  std::printf("%-44s %9.2f %9.2f\n", "stacks built, report with the system's values", live, live / kBudgetMs);
  std::printf("%-44s %9.2f %9.2f\n", "budget", kBudgetMs, 1.0);
  FreeModulesRegistry();
  return 0;
}
