// Timings of the calculators' work, one line per case: the mean time of one run and the
// number of runs. Not part of the tests; build with the CalculatorBench target and run it
// by hand. Add a case to the table for each calculation worth watching.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BasicCompareCalculator.h"
#include "Calendar.h"
#include "DurationReport.h"

namespace {

struct BenchCase {
  std::string name;
  int runs;
  std::function<void()> run;
};

volatile size_t sink;

const std::vector<BenchCase>& Cases() {
  static const TDateTime first = MakeDate(1, 1, 1), last = MakeDate(9999, 12, 31) + MakeTime(23, 59, 59, 0);
  static const TDateTime start = MakeDate(2008, 7, 1) + MakeTime(21, 6, 10, 997);
  static const std::vector<BenchCase> cases{
      {"duration report, 1 January 0001 to 31 December 9999", 1000,
       [] {
         for (const std::string& block : DurationReportBlocks("Delta = End Time - Start Time", last, first,
                                                              "dddd, mmmm d, yyyy", "h:nn:ss ampm"))
           sink = sink + block.size();
       }},
      {"10,000 Basic additions (every unit in turn)", 20,
       [] {
         TDateTime x = start;
         for (int i = 0; i < 10000; ++i) x = AddBasicDelta(start, i % 7, i % 100 - 50);
         sink = sink + static_cast<size_t>(x);
       }},
  };
  return cases;
}

}  // namespace

int main() {
  using Clock = std::chrono::steady_clock;
  for (const BenchCase& c : Cases()) {
    c.run();  // warm up
    const auto begin = Clock::now();
    for (int i = 0; i < c.runs; ++i) c.run();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count() / c.runs;
    std::printf("%-60s %10.4f ms per run (%d runs)\n", c.name.c_str(), ms, c.runs);
  }
  return 0;
}
