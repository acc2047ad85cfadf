// Time to compose a full report (every section, 20 threads with 60-entry call stacks):
// once from fixed values (the layout alone) and once from the running system (its
// values, thread registry, disassembly and memory dump), beside the 50 ms budget.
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

namespace {

constexpr double kBudgetMs = 50;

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
  FillLargeStack(fixture, 20, 60);
  TReportInputs inputs = fixture.Inputs();
  const double layout = MedianMs(21, [&] { BuildLogText(inputs, fixture); });
  const size_t length = LastReportText.size();

  TVeltrixThreadsList threads;
  TExceptionFacts facts;
  facts.Address = HereAddress();
  facts.StackPointer = reinterpret_cast<uint32_t>(__builtin_frame_address(0));
  facts.ProgramStart = Now();
  facts.HandlingStart = Now();
  inputs.Modules = ModulesRegistry();
  const double live = MedianMs(5, [&] {
    TLiveReportSources sources(*fixture.options, facts, &threads);
    BuildLogText(inputs, sources);
  });

  std::printf("report of 20 threads x 60 entries, %zu characters\n", length);
  std::printf("%-34s %9s %9s\n", "", "ms", "/ budget");
  std::printf("%-34s %9.2f %9.2f\n", "layout from fixed values", layout, layout / kBudgetMs);
  std::printf("%-34s %9.2f %9.2f\n", "with the running system's values", live, live / kBudgetMs);
  std::printf("%-34s %9.2f %9.2f\n", "budget", kBudgetMs, 1.0);
  return 0;
}
