// Timings of the calculators' work, one line per case: the mean time of one run and the
// number of runs; then the Ask search beside python-dateutil's rrule on the same query, as
// a ratio from one run of each. Not part of the tests; build with the CalculatorBench
// target and run it by hand. Add a case to the table for each calculation worth watching.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "AskCalculator.h"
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

// The last Saturday of every month from 1 January 0001 to 31 December 9999, by our search
// and by rrule (python3-dateutil), each timed once.
void CompareAskWithRrule() {
  const TAskQuery query{5, 64, 1, false, MakeDate(1, 1, 1), MakeDate(9999, 12, 31)};
  const auto begin = std::chrono::steady_clock::now();
  const size_t ours = FindAskDates(query).size();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const auto dayByDayBegin = std::chrono::steady_clock::now();
  FindAskDatesDayByDay(query);
  const double dayByDay = std::chrono::duration<double>(std::chrono::steady_clock::now() - dayByDayBegin).count();
  FILE* python = popen(
      "python3 -c 'import time; from datetime import datetime as D; from dateutil.rrule import rrule, MONTHLY, SA; "
      "t = time.perf_counter(); n = len(list(rrule(MONTHLY, byweekday=SA(-1), dtstart=D(1, 1, 1), "
      "until=D(9999, 12, 31)))); print(time.perf_counter() - t, n)'",
      "r");
  double rruleSeconds = 0;
  size_t theirs = 0;
  const bool read = python && std::fscanf(python, "%lf %zu", &rruleSeconds, &theirs) == 2;
  if (python) pclose(python);
  if (!read) {
    std::printf("Ask, last Saturday of every month 0001-9999: %.4f s (%zu dates); rrule not available\n", seconds,
                ours);
    return;
  }
  std::printf("Ask, last Saturday of every month 0001-9999: %.4f s (day by day %.3f s), rrule %.4f s: %.1fx as fast "
              "as rrule (%zu and %zu dates)\n",
              seconds, dayByDay, rruleSeconds, rruleSeconds / seconds, ours, theirs);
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
  CompareAskWithRrule();
  return 0;
}
