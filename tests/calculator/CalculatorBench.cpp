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
#include "DayCount.h"
#include "DayCountReport.h"
#include "DurationReport.h"
#include "rt/FormatDateTime.h"

namespace {

struct BenchCase {
  std::string name;
  int runs;
  std::function<void()> run;
};

volatile size_t sink;

// 50 holiday rules: 20 yearly dates (29 February among them), 20 n-th day rules, 10 dates;
// Saturdays and Sundays skipped.
const TDayCountOptions& FiftyHolidays() {
  static const TDayCountOptions options = [] {
    TDayCountOptions o;
    o.includeStart = o.includeEnd = o.skipHolidays = true;
    o.skipWeekday[0] = o.skipWeekday[6] = true;
    for (int i = 0; i < 50; ++i) {
      THolidayRule rule;
      rule.section = "Holiday " + std::to_string(i + 1);
      rule.kind = i < 20 ? 2 : i < 40 ? 3 : 4;
      rule.monthIndex = i % 12;
      rule.dayOfMonth = i == 0 ? 29 : i % 28 + 1;
      rule.monthIndex = i == 0 ? 1 : rule.monthIndex;
      rule.instance = i % 5;
      rule.weekMaskIndex = i % 10;
      rule.date = MakeDate(1000 + 150 * i, i % 12 + 1, i % 28 + 1);
      o.holidays.push_back(rule);
    }
    return o;
  }();
  return options;
}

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
      {"Count, 1 January 0001 to 31 December 9999, 50 holiday rules", 20,
       [] {
         sink = sink + static_cast<size_t>(CountDays(first, last, FiftyHolidays()).DaysLeft());
       }},
      {"Count with its report texts (about 500,000 holiday dates)", 3,
       [] {
         const TDayCount count = CountDays(first, last, FiftyHolidays());
         for (const auto& block : HolidayListBlocks(count)) sink = sink + block.text.size();
         for (const auto& block : DayCountReportBlocks(count, first, last, FiftyHolidays(), [](TDateTime d) {
                return FormatDateTime("dddd, mmmm d, yyyy", d);
              }))
           sink = sink + block.text.size();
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
