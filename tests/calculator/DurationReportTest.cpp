/*
 * Tests the duration report and the delta calculator. ReportLines joins the report blocks and
 * splits them into lines, and Expected builds the thirteen lines a report has, so each case
 * compares a whole report. Further tests check TDuration and CountCalendar directly: spans a hair
 * under whole days, weekday counts by date, and moments outside years 1 to 9999. The last group
 * checks AddBasicDelta, ApplyAdvancedDelta and CompareDelta, including their exceptions. Where the
 * platform is not Windows, a random sample of spans is also compared against a Python script.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "BasicCompareCalculator.h"
#include "Calendar.h"
#include "DurationReport.h"
#include "rt/StandardErrors.h"

namespace {

// These formats give text such as "Wednesday, January 31, 2024" and "10:00:00 AM" in the expected
// lines.
const char* const kDateFormat = "dddd, mmmm d, yyyy";
const char* const kTimeFormat = "h:nn:ss ampm";
// The formula strings are echoed unchanged as the report's first line.
const char* const kAdd = "End Time = Start Time + Delta";
const char* const kSubtract = "End Time = Start Time - Delta";
const char* const kCompare = "Delta = End Time - Start Time";
// Every report ends with this line of 65 dashes.
const std::string kClosingLine(65, '-');

TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  // Milliseconds are always zero, so moments built here differ only in whole seconds.
  return ComposeDateTime(MakeDate(year, month, day), MakeTime(hour, minute, second, 0));
}

// The report as the pane shows it: one line per block, each block's own breaks kept.
std::vector<std::string> ReportLines(const std::string& formula, TDateTime p, TDateTime q) {
  // Blocks are joined with CRLF, the same break used inside a block, so the split below makes no
  // difference between the two.
  std::string text;
  for (const std::string& block : DurationReportBlocks(formula, p, q, kDateFormat, kTimeFormat))
    text += (text.empty() ? "" : "\r\n") + block;
  std::vector<std::string> lines;
  // substr with npos takes the rest of the text, so the last line needs no closing break. For
  // example, "a\r\nb" gives "a" and "b". A text ending in CRLF would add an empty last line.
  for (size_t start = 0;;) {
    size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return lines;
    start = end + 2;
  }
}

struct ReportCase {
  const char* what;
  const char* formula;
  // p and q are passed to the report in this order. The report prints the earlier one as Start
  // Time either way.
  TDateTime p, q;
  std::vector<std::string> lines;
};

std::vector<std::string> Expected(const std::string& formula, const std::string& start, const std::string& end,
                                  const std::string& duration, const std::string& conversions,
                                  const std::string& weekdays, const std::string& totals, const std::string& months,
                                  const std::string& monthEnds) {
  // The trailing spaces after the brackets, conversions, weekdays and totals are part of the
  // report text and must match exactly.
  return {"Formula: " + formula,
          "Start Time: [" + start + "] ",
          "End Time:   [" + end + "] ",
          "The duration(delta) is " + duration + ".",
          "Delta(the difference between Start Time & End Time) can also be converted to one of these time units: ",
          conversions + "  ",
          "",
          weekdays + " ",
          totals + " ",
          "",
          months,
          monthEnds,
          kClosingLine};
}

TEST(DurationReportTest, ReportTextLineByLine) {
  // These cases show how the counts work. Weekdays count the dates from the start's date up to,
  // but not including, the end's date. Months and month ends also count the end's date. For
  // example, the equal moments on 30 January give every weekday 0, but Jan 1 and Day 30th 1. In
  // the add and subtract cases, p is the computed moment and q is the start it came from. The
  // report orders the two moments itself.
  const ReportCase cases[] = {
      {"one month from the 31st", kAdd, AddBasicDelta(At(2024, 1, 31, 10), 1, 1), At(2024, 1, 31, 10),
       Expected(kAdd, "Wednesday, January 31, 2024 10:00:00 AM", "Thursday, February 29, 2024 10:00:00 AM",
                "[29] days, [0] hours, [0] minutes and [0] seconds",
                "Seconds: 2,505,600, Minutes: 41,760.00, Hours: 696.00, Days: 29.00, Weeks: 4.14, Months: 0.95, "
                "Years: 0.08",
                "Sunday: 4, Monday: 4, Tuesday: 4, Wednesday: 5, Thursday: 4, Friday: 4, Saturday: 4",
                "Weekday: 21, Weekend day: 8",
                "Jan: 1, Feb: 1, Mar: 0, Apr: 0, May: 0, Jun: 0, Jul: 0, Aug: 0, Sep: 0, Oct: 0, Nov: 0, Dec: 0",
                "Day 28th: 1, Day 29th: 1, Day 30th: 0, Day 31th: 1")},
      {"one year back from a leap day", kSubtract, ApplyAdvancedDelta(At(2024, 2, 29), {.Years = 1}, -1),
       At(2024, 2, 29),
       Expected(kSubtract, "Tuesday, February 28, 2023 12:00:00 AM", "Thursday, February 29, 2024 12:00:00 AM",
                "[366] days, [0] hours, [0] minutes and [0] seconds",
                "Seconds: 31,622,400, Minutes: 527,040.00, Hours: 8,784.00, Days: 366.00, Weeks: 52.29, Months: "
                "12.02, Years: 1.00",
                "Sunday: 52, Monday: 52, Tuesday: 53, Wednesday: 53, Thursday: 52, Friday: 52, Saturday: 52",
                "Weekday: 262, Weekend day: 104",
                "Jan: 1, Feb: 2, Mar: 1, Apr: 1, May: 1, Jun: 1, Jul: 1, Aug: 1, Sep: 1, Oct: 1, Nov: 1, Dec: 1",
                "Day 28th: 13, Day 29th: 12, Day 30th: 11, Day 31th: 7")},
      {"36 hours from a Saturday evening", kAdd, AddBasicDelta(At(2024, 1, 6, 20), 4, 36), At(2024, 1, 6, 20),
       Expected(kAdd, "Saturday, January 6, 2024 8:00:00 PM", "Monday, January 8, 2024 8:00:00 AM",
                "[ 1] days, [12] hours, [0] minutes and [0] seconds",
                "Seconds: 129,600, Minutes: 2,160.00, Hours: 36.00, Days: 1.50, Weeks: 0.21, Months: 0.05, Years: "
                "0.00",
                "Sunday: 1, Monday: 0, Tuesday: 0, Wednesday: 0, Thursday: 0, Friday: 0, Saturday: 1",
                "Weekday: 0, Weekend day: 2",
                "Jan: 1, Feb: 0, Mar: 0, Apr: 0, May: 0, Jun: 0, Jul: 0, Aug: 0, Sep: 0, Oct: 0, Nov: 0, Dec: 0",
                "Day 28th: 0, Day 29th: 0, Day 30th: 0, Day 31th: 0")},
      {"several years, the later moment given first", kCompare, At(2025, 3, 10, 14, 45, 30), At(2023, 1, 15, 8, 30, 15),
       Expected(kCompare, "Sunday, January 15, 2023 8:30:15 AM", "Monday, March 10, 2025 2:45:30 PM",
                "[785] days, [6] hours, [15] minutes and [15] seconds",
                "Seconds: 67,846,515, Minutes: 1,130,775.25, Hours: 18,846.25, Days: 785.26, Weeks: 112.18, Months: "
                "25.80, Years: 2.15",
                "Sunday: 113, Monday: 112, Tuesday: 112, Wednesday: 112, Thursday: 112, Friday: 112, Saturday: 112",
                "Weekday: 560, Weekend day: 225",
                "Jan: 3, Feb: 3, Mar: 3, Apr: 2, May: 2, Jun: 2, Jul: 2, Aug: 2, Sep: 2, Oct: 2, Nov: 2, Dec: 2",
                "Day 28th: 26, Day 29th: 24, Day 30th: 23, Day 31th: 15")},
      {"equal moments on the 30th", kCompare, At(2024, 1, 30, 12), At(2024, 1, 30, 12),
       Expected(kCompare, "Tuesday, January 30, 2024 12:00:00 PM", "Tuesday, January 30, 2024 12:00:00 PM",
                "[ 0] days, [0] hours, [0] minutes and [0] seconds",
                "Seconds:  0, Minutes: 0.00, Hours: 0.00, Days: 0.00, Weeks: 0.00, Months: 0.00, Years: 0.00",
                "Sunday: 0, Monday: 0, Tuesday: 0, Wednesday: 0, Thursday: 0, Friday: 0, Saturday: 0",
                "Weekday: 0, Weekend day: 0",
                "Jan: 1, Feb: 0, Mar: 0, Apr: 0, May: 0, Jun: 0, Jul: 0, Aug: 0, Sep: 0, Oct: 0, Nov: 0, Dec: 0",
                "Day 28th: 0, Day 29th: 0, Day 30th: 1, Day 31th: 0")},
      {"across midnight before 1900", kCompare, At(1800, 1, 1, 6), At(1799, 12, 31, 18),
       Expected(kCompare, "Tuesday, December 31, 1799 6:00:00 PM", "Wednesday, January 1, 1800 6:00:00 AM",
                "[ 0] days, [12] hours, [0] minutes and [0] seconds",
                "Seconds: 43,200, Minutes: 720.00, Hours: 12.00, Days: 0.50, Weeks: 0.07, Months: 0.02, Years: 0.00",
                "Sunday: 0, Monday: 0, Tuesday: 1, Wednesday: 0, Thursday: 0, Friday: 0, Saturday: 0",
                "Weekday: 1, Weekend day: 0",
                "Jan: 1, Feb: 0, Mar: 0, Apr: 0, May: 0, Jun: 0, Jul: 0, Aug: 0, Sep: 0, Oct: 0, Nov: 0, Dec: 1",
                "Day 28th: 0, Day 29th: 0, Day 30th: 0, Day 31th: 1")},
      {"two times of one day before 1900", kCompare, At(1800, 1, 1, 7), At(1800, 1, 1, 6),
       Expected(kCompare, "Wednesday, January 1, 1800 6:00:00 AM", "Wednesday, January 1, 1800 7:00:00 AM",
                "[ 0] days, [1] hours, [0] minutes and [0] seconds",
                "Seconds: 3,600, Minutes: 60.00, Hours: 1.00, Days: 0.04, Weeks: 0.01, Months: 0.00, Years: 0.00",
                "Sunday: 0, Monday: 0, Tuesday: 0, Wednesday: 0, Thursday: 0, Friday: 0, Saturday: 0",
                "Weekday: 0, Weekend day: 0",
                "Jan: 1, Feb: 0, Mar: 0, Apr: 0, May: 0, Jun: 0, Jul: 0, Aug: 0, Sep: 0, Oct: 0, Nov: 0, Dec: 0",
                "Day 28th: 0, Day 29th: 0, Day 30th: 0, Day 31th: 0")},
      {"across 30 December 1899 with a time of day", kAdd, AddBasicDelta(At(1899, 12, 29, 18), 4, 36),
       At(1899, 12, 29, 18),
       Expected(kAdd, "Friday, December 29, 1899 6:00:00 PM", "Sunday, December 31, 1899 6:00:00 AM",
                "[ 1] days, [12] hours, [0] minutes and [0] seconds",
                "Seconds: 129,600, Minutes: 2,160.00, Hours: 36.00, Days: 1.50, Weeks: 0.21, Months: 0.05, Years: "
                "0.00",
                "Sunday: 0, Monday: 0, Tuesday: 0, Wednesday: 0, Thursday: 0, Friday: 1, Saturday: 1",
                "Weekday: 1, Weekend day: 1",
                "Jan: 0, Feb: 0, Mar: 0, Apr: 0, May: 0, Jun: 0, Jul: 0, Aug: 0, Sep: 0, Oct: 0, Nov: 0, Dec: 1",
                "Day 28th: 0, Day 29th: 1, Day 30th: 1, Day 31th: 1")},
      {"the whole calendar", kCompare, At(1, 1, 1), At(9999, 12, 31, 23, 59, 59),
       Expected(kCompare, "Monday, January 1, 0001 12:00:00 AM", "Friday, December 31, 9999 11:59:59 PM",
                "[3,652,058] days, [23] hours, [59] minutes and [59] seconds",
                "Seconds: 315,537,897,599, Minutes: 5,258,964,959.98, Hours: 87,649,416.00, Days: 3,652,059.00, "
                "Weeks: 521,722.71, Months: 119,985.51, Years: 9,998.79",
                "Sunday: 521722, Monday: 521723, Tuesday: 521723, Wednesday: 521723, Thursday: 521723, Friday: "
                "521722, Saturday: 521722",
                "Weekday: 2608614, Weekend day: 1043444",
                "Jan: 9999, Feb: 9999, Mar: 9999, Apr: 9999, May: 9999, Jun: 9999, Jul: 9999, Aug: 9999, Sep: 9999, "
                "Oct: 9999, Nov: 9999, Dec: 9999",
                "Day 28th: 119988, Day 29th: 112413, Day 30th: 109989, Day 31th: 69993")},
  };
  // Each report is compared line by line as a whole vector. The case label is printed on failure.
  for (const ReportCase& c : cases) EXPECT_EQ(ReportLines(c.formula, c.p, c.q), c.lines) << c.what;
}

// A span a hair under whole days or weeks reads as the whole days: no day, weekday or
// month end goes missing, and the hours never show 24.
TEST(DurationReportTest, SpanAHairUnderWholeDaysCountsTheWholeDays) {
  const TDateTime monday = At(2024, 1, 1);
  // Far below one second, so only rounding to whole days can make these spans read as their whole
  // days.
  const double hair = 1e-10;
  struct Case {
    TDateTime end;
    int32_t days;
  };
  // Monday 1 January 2024 to just before 4 January, 8 January and 1 February gives 3, 7 and 31
  // whole days.
  for (const Case& c : {Case{At(2024, 1, 4) - hair, 3}, Case{At(2024, 1, 8) - hair, 7}, Case{At(2024, 2, 1) - hair, 31}}) {
    const TDuration span(monday, c.end);
    EXPECT_EQ(span.Days(), c.days);
    int hours, minutes, seconds;
    span.SplitRest(hours, minutes, seconds);
    // The leftover must be zero in total. A rounded-up day must not also show as 24 hours or 60
    // minutes.
    EXPECT_EQ(hours * 3600 + minutes * 60 + seconds, 0) << c.days;
    const TCalendarCounts counts = CountCalendar(span);
    int32_t dates = 0;
    // The weekday counts must add up to the whole days. For example, 7 days gives one of each
    // weekday.
    for (int32_t n : counts.Weekdays) dates += n;
    EXPECT_EQ(dates, c.days);
  }
  // 28 January to just before 1 February counts each of the 28th to the 31st once.
  EXPECT_EQ(CountCalendar(TDuration(At(2024, 1, 28), At(2024, 2, 1) - hair)).MonthEnds,
            (std::array<int32_t, 4>{1, 1, 1, 1}));
}

// Weekdays count the dates from the start's up to the end's, whatever the times of day: an
// end earlier in its day than the start loses no whole week.
TEST(DurationReportTest, WeekdaysCountTheDatesUpToTheEndsDate) {
  struct Case {
    TDateTime start, end;
    std::array<int32_t, 7> weekdays;
  };
  const Case cases[] = {
      {At(2024, 1, 1), At(2024, 1, 8), {1, 1, 1, 1, 1, 1, 1}},
      {At(2024, 1, 1, 10), At(2024, 1, 8, 12), {1, 1, 1, 1, 1, 1, 1}},
      {At(2024, 1, 1, 10), At(2024, 1, 8, 9), {1, 1, 1, 1, 1, 1, 1}},
      {At(2024, 1, 1, 10), At(2024, 1, 7, 9), {0, 1, 1, 1, 1, 1, 1}},
      {At(2024, 1, 1, 10), At(2024, 1, 15, 9), {2, 2, 2, 2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    const TCalendarCounts counts = CountCalendar(TDuration(c.start, c.end));
    EXPECT_EQ(counts.Weekdays, c.weekdays) << c.end;
    // Index 0 is Sunday and 6 is Saturday. Weekdays are indices 1 to 5.
    EXPECT_EQ(counts.WeekdayTotal, c.weekdays[1] + c.weekdays[2] + c.weekdays[3] + c.weekdays[4] + c.weekdays[5]);
    EXPECT_EQ(counts.WeekendTotal, c.weekdays[0] + c.weekdays[6]);
  }
}

TEST(DurationReportTest, MomentsOutsideTheCalendarFail) {
  // A moment one day past 31 December 9999 makes the report throw.
  EXPECT_THROW(DurationReportBlocks(kAdd, AddDays(At(9999, 12, 31), 1), At(9999, 12, 31), kDateFormat, kTimeFormat),
               EConvertError);
  // One second before 1 January 0001 is already outside, so building the span throws.
  EXPECT_THROW(TDuration(AddSeconds(At(1, 1, 1), -1), At(1, 1, 1)), EConvertError);
}

TEST(BasicCompareCalculatorTest, BasicUnitsAndAdvancedDeltas) {
  struct Case {
    const char* what;
    TDateTime result, expected;
  };
  const TDateTime start = At(2024, 1, 31, 10);
  // The cases show the unit index of AddBasicDelta: 0 year, 1 month, 2 week, 3 day, 5 minute and 6
  // second. Index -1 leaves the moment unchanged. Years and months clamp to the month's last day,
  // as 29 February 2024 minus one year gives 28 February 2023.
  const Case cases[] = {
      {"year", AddBasicDelta(At(2024, 2, 29), 0, -1), At(2023, 2, 28)},
      {"month", AddBasicDelta(start, 1, 1), At(2024, 2, 29, 10)},
      {"week", AddBasicDelta(start, 2, -2), At(2024, 1, 17, 10)},
      {"day", AddBasicDelta(start, 3, 0), start},
      {"minute", AddBasicDelta(start, 5, 90), At(2024, 1, 31, 11, 30)},
      {"second", AddBasicDelta(start, 6, -1), At(2024, 1, 31, 9, 59, 59)},
      {"no unit chosen", AddBasicDelta(start, -1, 5), start},
      {"month before day", ApplyAdvancedDelta(start, {.Months = 1, .Days = 1}, +1), At(2024, 3, 1, 10)},
      {"every unit back", ApplyAdvancedDelta(At(2025, 3, 1), {1, 1, 1, 1, 1, 1, 1}, -1), At(2024, 1, 23, 22, 58, 59)},
      {"days across 30 December 1899", ApplyAdvancedDelta(At(1899, 12, 29, 18), {.Days = 2}, +1),
       At(1899, 12, 31, 18)},
  };
  // The tolerance allows only rounding error in the floating date value.
  for (const Case& c : cases) EXPECT_NEAR(c.result, c.expected, 1e-9) << c.what;
}

TEST(BasicCompareCalculatorTest, FailuresOfTheAmounts) {
  // Negating INT32_MIN years for the -1 direction cannot be represented, so this throws
  // EIntOverflow rather than EConvertError.
  EXPECT_THROW(ApplyAdvancedDelta(At(2024, 1, 1), {.Years = INT32_MIN}, -1), EIntOverflow);
  // 8000 years after 2008 passes year 9999.
  EXPECT_THROW(AddBasicDelta(At(2008, 7, 1), 0, 8000), EConvertError);
  // Twelve hours after noon on the last day reaches the next day, which is outside the calendar.
  EXPECT_THROW(ApplyAdvancedDelta(At(9999, 12, 31, 12), {.Hours = 12}, +1), EConvertError);
  EXPECT_THROW(ApplyAdvancedDelta(At(1, 1, 1), {.Seconds = 1}, -1), EConvertError);
}

TEST(BasicCompareCalculatorTest, CompareGivesTheDeltaThatAddsBackInEitherOrder) {
  const std::pair<TDateTime, TDateTime> spans[] = {
      {At(2023, 1, 15, 8, 30, 15), At(2025, 3, 10, 14, 45, 30)},
      {At(1799, 12, 31, 18), At(1800, 1, 1, 6)},
      {At(2024, 5, 5, 5, 5, 5), At(2024, 5, 5, 5, 5, 5)},
  };
  for (auto [earlier, later] : spans) {
    const TAdvancedDelta delta = CompareDelta(later, earlier), swapped = CompareDelta(earlier, later);
    // The day, hour, minute and second parts must not depend on argument order.
    EXPECT_EQ(std::tie(delta.Days, delta.Hours, delta.Minutes, delta.Seconds),
              std::tie(swapped.Days, swapped.Hours, swapped.Minutes, swapped.Seconds));
    // CompareDelta puts the whole span into days and smaller units. The test checks that years,
    // months and weeks sum to zero.
    EXPECT_EQ(delta.Years + delta.Months + delta.Weeks, 0);
    // Adding the delta to the earlier moment gives back the later one. The third span checks this
    // for a zero delta.
    EXPECT_NEAR(ApplyAdvancedDelta(earlier, delta, +1), later, 1e-9);
  }
}

#ifndef _WIN32
// Weekday, month and month-end counts of random spans against Python's calendar, which
// walks the dates one by one.
TEST(DurationReportTest, CountsAgreeWithPythonsDates) {
  const std::string input = "calendar_counts_input.txt";
  // The fixed seed makes every run test the same 300 spans.
  std::mt19937 random(20240229);
  std::uniform_int_distribution<int> year(1, 9998), dayOfYear(0, 364), length(0, 900), minutes(0, 1439);
  std::vector<TDuration> spans;
  std::ofstream out(input);
  for (int i = 0; i < 300; ++i) {
    const TDateTime start = AddMinutes(AddDays(At(year(random), 1, 1), dayOfYear(random)), minutes(random));
    // The end is up to 900 days after the start and shifted by -720 to +719 minutes, so with a
    // zero length it can fall up to 12 hours before the start.
    const TDateTime end = AddMinutes(AddDays(start, length(random)), minutes(random) - 720);
    spans.emplace_back(start, end);
    // Only the two day numbers are written, one span per line, because the script counts by dates.
    out << spans.back().StartDay() << ' ' << spans.back().EndDay() << '\n';
  }
  out.close();
  // popen and pclose are the POSIX calls, which is why this test is built only where _WIN32 is not
  // defined. The script path comes from the macro, joined as a string literal.
  FILE* pipe = popen(("python3 " QUILLORY_CALENDAR_ORACLE " < " + input).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string answers;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) answers.append(buffer, n);
  // A nonzero status means the script failed, and then its answers are not compared.
  ASSERT_EQ(pclose(pipe), 0);
  std::istringstream lines(answers);
  for (const TDuration& span : spans) {
    const TCalendarCounts counts = CountCalendar(span);
    // For each span the script gives 23 numbers in this order: 7 weekdays from Sunday, 12 months,
    // then the 28th, 29th, 30th and 31st.
    std::vector<int32_t> mine(counts.Weekdays.begin(), counts.Weekdays.end()), python(23);
    mine.insert(mine.end(), counts.Months.begin(), counts.Months.end());
    mine.insert(mine.end(), counts.MonthEnds.begin(), counts.MonthEnds.end());
    for (int32_t& n : python) lines >> n;
    EXPECT_EQ(mine, python) << "days " << span.StartDay() << " to " << span.EndDay();
  }
}
#endif

}  // namespace
