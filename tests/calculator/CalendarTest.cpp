/*
 * Tests the TDateTime calendar helpers: stepping by months and years (clamped to the month's
 * length) and by fixed units, fields and spans, and failures outside years 1 to 9999. It also
 * tests the check for the n-th day of a month matched by a week mask, both against std::chrono and
 * for the diagnostic text it sends. Values are days from 30 December 1899 with the time as a
 * fraction, and many cases sit at that day 0 because the fraction's sign flips there.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Calendar.h"
#include "Diagnostics.h"
#include "WeekdayText.h"
#include "rt/FormatDateTime.h"
#include "rt/StandardErrors.h"

namespace {

TDateTime At(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return ComposeDateTime(MakeDate(y, m, d), MakeTime(h, mi, s, ms));
}

// Milliseconds are printed so that any drift from rounding the fraction shows in the comparison.
std::string Text(TDateTime x) { return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", x); }

}  // namespace

TEST(Calendar, StepsByUnit) {
  const TDateTime evening = At(2008, 7, 1, 21, 6, 10, 997);
  // Month and year steps keep the day when it exists and otherwise take the month's last day. 31
  // January plus one month is 29 February in 2024 and 28 February in 2023, and 29 February plus 4
  // years stays on the 29th; the time of day rides along unchanged.
  const struct {
    TDateTime actual;
    const char* expected;
  } cases[] = {
      {AddMonths(At(2024, 1, 31, 8, 30), 1), "2024-02-29 08:30:00.000"},
      {AddMonths(At(2023, 1, 31), 1), "2023-02-28 00:00:00.000"},
      {AddYears(At(2024, 2, 29, 23, 59, 59, 999), 1), "2025-02-28 23:59:59.999"},
      {AddYears(At(2024, 2, 29), 4), "2028-02-29 00:00:00.000"},
      {AddMonths(At(2024, 3, 31, 12), -1), "2024-02-29 12:00:00.000"},
      {AddMonths(At(2023, 3, 31), -1), "2023-02-28 00:00:00.000"},
      {AddMonths(At(2024, 5, 15, 6), -13), "2023-04-15 06:00:00.000"},
      {AddMonths(At(2024, 5, 15), 12), "2025-05-15 00:00:00.000"},
      {AddMonths(At(2024, 11, 30), 3), "2025-02-28 00:00:00.000"},
      {AddMonths(At(2024, 1, 1), -1), "2023-12-01 00:00:00.000"},
      {AddMonths(At(2024, 12, 31), 1), "2025-01-31 00:00:00.000"},
      {AddYears(At(1900, 2, 28, 6), -1), "1899-02-28 06:00:00.000"},
      {AddMonths(At(1899, 12, 31, 18), 2), "1900-02-28 18:00:00.000"},  // the time keeps its side of day 0
      {AddMonths(At(1900, 1, 1, 6), -1), "1899-12-01 06:00:00.000"},
      {AddWeeks(evening, -2), "2008-06-17 21:06:10.997"},
      {AddDays(evening, 366), "2009-07-02 21:06:10.997"},
      {AddHours(evening, 3), "2008-07-02 00:06:10.997"},
      {AddMinutes(evening, -1446), "2008-06-30 21:00:10.997"},
      {AddSeconds(evening, 86400 * 2 + 50), "2008-07-03 21:07:00.997"},
      {AddHours(At(2008, 7, 1, 23), 24), "2008-07-02 23:00:00.000"},
      // Before 30 December 1899 the encoding runs backwards within a day; steps still
      // move forwards in time.
      {AddHours(At(1800, 1, 1, 6), 1), "1800-01-01 07:00:00.000"},
      {AddHours(At(1899, 12, 29, 18), 12), "1899-12-30 06:00:00.000"},
      {AddHours(At(1899, 12, 30, 6), -12), "1899-12-29 18:00:00.000"},
      {AddMinutes(At(1600, 2, 29, 23, 59), 2), "1600-03-01 00:01:00.000"},
      {AddSeconds(At(1, 1, 1, 0, 0, 1), -1), "0001-01-01 00:00:00.000"},
      {AddDays(At(1899, 12, 29, 6), 2), "1899-12-31 06:00:00.000"},
      {AddWeeks(At(1899, 12, 25, 20), 1), "1900-01-01 20:00:00.000"},
      {AddDays(At(1900, 1, 1, 6), -3), "1899-12-29 06:00:00.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, Text(c.actual));
}

TEST(Calendar, FieldsAndSpans) {
  // Whole 24-hour spans are counted in either order, so 10:00 to 09:59 the next day gives 0.
  EXPECT_EQ(0, WholeDaysBetween(At(2024, 3, 1, 10), At(2024, 3, 2, 9, 59)));
  EXPECT_EQ(0, WholeDaysBetween(At(2024, 3, 2, 9, 59), At(2024, 3, 1, 10)));
  EXPECT_EQ(366, WholeDaysBetween(At(2024, 1, 1), At(2025, 1, 1)));
  // 29 December 1899 18:00 is -1.75 and 30 December 06:00 is 0.25. That raw difference of 2 covers
  // only 12 real hours, and the count is 0. 28 December 18:00 to 30 December 19:00 is 2 days and 1
  // hour, so it gives 2.
  EXPECT_EQ(0, WholeDaysBetween(At(1899, 12, 29, 18), At(1899, 12, 30, 6)));
  EXPECT_EQ(2, WholeDaysBetween(At(1899, 12, 28, 18), At(1899, 12, 30, 19)));
  // Weekday numbers run from 1 for Sunday to 7 for Saturday.
  EXPECT_EQ(7, WeekdayNumber(MakeDate(1899, 12, 30)));
  EXPECT_EQ(7, WeekdayNumber(MakeDate(2000, 1, 1)));
  EXPECT_EQ(2, WeekdayNumber(At(1, 1, 1, 12)));
  EXPECT_EQ(1, DayNumberInYear(At(2024, 1, 1, 23)));
  EXPECT_EQ(366, DayNumberInYear(At(2024, 12, 31, 12)));
  EXPECT_EQ(363, DayNumberInYear(At(1899, 12, 29, 6)));
  EXPECT_EQ("2024-02-29 23:59:59.999", Text(LastMomentOfMonth(At(2024, 2, 10, 5))));
  EXPECT_EQ("1899-11-30 23:59:59.999", Text(LastMomentOfMonth(At(1899, 11, 3))));
  EXPECT_EQ("1600-01-01 00:00:00.000 1600-02-01 00:00:00.000",
            Text(FirstDayOfYear(At(1600, 2, 29, 9))) + " " + Text(FirstDayOfMonth(At(1600, 2, 29, 9))));
  // -1.25 splits into the date -1, which is 29 December 1899, and the time -0.25, whose size gives
  // 06:00.
  EXPECT_EQ(-1.0, TruncToDate(-1.25));
  EXPECT_EQ(-0.25, FracToTime(-1.25));
  // 2958465.5 is noon on the calendar's last day. -693594 is the day before 1 January of year 1,
  // and its fields decode as zeros instead of throwing.
  EXPECT_EQ(9999 * 10000 + 12 * 100 + 31, YearPart(2958465.5) * 10000 + MonthPart(2958465.5) * 100 + DayPart(2958465.5));
  EXPECT_EQ(0, YearPart(-693594) + MonthPart(-693594) + DayPart(-693594));
  int h, mi, s, ms;
  SplitTime(At(2008, 7, 1, 21, 6, 10, 997), h, mi, s, ms);
  EXPECT_EQ((std::vector<int>{21, 6, 10, 997}), (std::vector<int>{h, mi, s, ms}));
  TDateTime made;
  // TryMakeDate reports an impossible day through its result, where MakeDate throws EConvertError.
  EXPECT_FALSE(TryMakeDate(2023, 2, 29, made));
  EXPECT_TRUE(TryMakeDate(2024, 2, 29, made));
}

TEST(Calendar, FailuresOutsideTheCalendar) {
  EXPECT_THROW(MakeDate(10000, 1, 1), EConvertError);
  EXPECT_THROW(MakeTime(23, 60, 0, 0), EConvertError);
  EXPECT_THROW(AddYears(At(9999, 6, 1), 1), EConvertError);
  EXPECT_THROW(AddMonths(At(1, 1, 31), -1), EConvertError);
  // 2958466.0 is 1 January 10000, so even a step back into the calendar fails.
  EXPECT_THROW(AddMonths(2958466.0, -1), EConvertError);
  // Twelve times this count wraps to 8 in 32 bits; it must not give "8 months later".
  EXPECT_THROW(AddYears(At(2000, 1, 1), 357913942), EConvertError);
  EXPECT_THROW(AddYears(At(2000, 1, 1), INT32_MIN), EConvertError);
  // Seven times this count wraps to 3 in 32 bits; the result lies far outside the calendar
  // and fails where it is decoded, instead of being a date 3 days later.
  const TDateTime farAway = AddWeeks(At(2000, 1, 1), 613566757);
  // The far value decodes to year 0 like any day outside the calendar, and formatting it throws.
  EXPECT_EQ(0, YearPart(farAway));
  EXPECT_THROW(FormatDateTime("yyyy", farAway), EConvertError);
  // The week-mask table has ten entries, so indexes -1 and 10 each throw ERangeError; reaching
  // ADD_FAILURE means the call returned.
  for (int index : {-1, 10}) {
    try {
      WeekMaskOfIndex(index);
      ADD_FAILURE() << index;
    } catch (const ERangeError& e) {
      EXPECT_EQ("Range check error", e.Message());
    }
  }
}

TEST(WeekMask, NthDayEdgeCases) {
  // The table lists every day, Monday to Friday, Saturday with Sunday, then each single day from
  // Sunday to Saturday. WeekMaskHasDay takes weekday numbers 1 to 7, so Saturday (7) is in 65 and
  // Sunday (1) is not in 62.
  EXPECT_EQ((std::array<uint8_t, 10>{127, 62, 65, 1, 2, 4, 8, 16, 32, 64}), WeekMaskTable);
  EXPECT_EQ(62, WeekMaskOfIndex(1));
  EXPECT_TRUE(WeekMaskHasDay(65, 7));
  EXPECT_FALSE(WeekMaskHasDay(62, 1));
  // Instance 5 means the last matching day, not the fifth. With mask 127 it is the month's last
  // day whatever the length, and a time of day on the date is ignored.
  const struct {
    int instance;
    uint8_t mask;
    TDateTime date;
    bool expected;
  } cases[] = {
      {1, 62, MakeDate(2024, 6, 3), true},    // June 2024 starts on a Saturday
      {1, 62, MakeDate(2024, 6, 1), false},
      {5, 62, MakeDate(2024, 6, 28), true},   // June 2024 ends on a Sunday: the 28th is its last weekday
      {5, 62, MakeDate(2024, 6, 30), false},
      {1, 127, At(2024, 2, 1, 13), true},
      {5, 127, MakeDate(2024, 2, 29), true},
      {5, 127, MakeDate(2023, 2, 28), true},
      {4, 127, MakeDate(2023, 2, 4), true},
      {4, 127, MakeDate(2023, 2, 5), false},
      {3, 65, MakeDate(1800, 3, 8), true},    // Sat 1, Sun 2, Sat 8
      {5, 1, MakeDate(1899, 12, 31), true},
      {2, 0, MakeDate(2024, 6, 2), false},    // an empty mask matches nothing
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, IsNthDayOfMonthByWeekMask(c.instance, c.mask, c.date))
        << c.instance << " " << int(c.mask) << " " << Text(c.date);
}

// Every month of 1900-2100, every mask of the table and every instance against a count
// made with the standard library's calendar types.
TEST(WeekMask, NthDayAgreesWithBruteForceCount) {
  using namespace std::chrono;
  int mismatches = 0;
  // For each month, lists the days whose bit is set (c_encoding gives 0 for Sunday, the mask's bit
  // 0). It then expects exactly one accepted day per instance: the listed day at that position, or
  // the last one for instance 5. Every table mask matches at least four days a month, so
  // matching.at stays in range.
  for (int y = 1900; y <= 2100; ++y) {
    for (unsigned m = 1; m <= 12; ++m) {
      const unsigned length = static_cast<unsigned>(year_month_day_last{year{y}, month_day_last{month{m}}}.day());
      for (uint8_t mask : WeekMaskTable) {
        std::vector<unsigned> matching;
        for (unsigned d = 1; d <= length; ++d)
          if (mask >> weekday{sys_days{year{y} / month{m} / day{d}}}.c_encoding() & 1) matching.push_back(d);
        for (int instance = 1; instance <= 5; ++instance) {
          const unsigned wanted = instance == 5 ? matching.back() : matching.at(instance - 1);
          for (unsigned d = 1; d <= length; ++d) {
            const bool actual = IsNthDayOfMonthByWeekMask(instance, mask, MakeDate(y, m, d));
            // Only the first ten mismatches are reported, but all are counted.
            if (actual != (d == wanted) && ++mismatches <= 10)
              ADD_FAILURE() << y << "-" << m << "-" << d << " mask " << int(mask) << " instance " << instance;
          }
        }
      }
    }
  }
  EXPECT_EQ(0, mismatches);
}

TEST(WeekMask, NthDayDiagnosticText) {
  std::vector<std::pair<std::string, std::string>> sent;
  // The sender captures a local vector by reference, so it is removed before any assertion can
  // leave the test.
  SetDiagnosticSender([&](const std::string& sender, const std::string& text) { sent.emplace_back(sender, text); });
  EXPECT_TRUE(IsNthDayOfMonthByWeekMask(1, 62, MakeDate(2024, 6, 3)));
  SetDiagnosticSender(nullptr);
  // One flag for each day number from 1 to 31, set where mask 62 takes that day's weekday. June
  // 2024 starts on a Saturday, so days 1 and 2 are 0 and days 3 to 7 are 1; the list runs to 31
  // even though June has 30 days.
  const std::string flags = "0011111001111100111110011111001";
  std::string flagLines;
  for (int i = 1; i <= 31; ++i) flagLines += std::to_string(i) + ": " + flags[i - 1] + "\r\n";
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ("CommUnit", sent[0].first);
  EXPECT_EQ("IsNthDayOfMonthByWeekMask: Result: True \r\niDay: 3 \r\niInstance: 1 \r\niWeekMask: 62 \r\n"
            "dtDate: 6/3/2024 \r\narriWeekMask: " + flagLines + " \r\n",
            sent[0].second);
}

TEST(WeekdayText, NamesAndDateWithWeekday) {
  EXPECT_EQ("Tuesday Tue", WeekdayNameText(true, At(2008, 7, 1, 21)) + " " + WeekdayNameText(false, At(2008, 7, 1)));
  EXPECT_EQ("7/1/2008 (Tuesday)", DateWithWeekdayText(At(2008, 7, 1, 21)));
  // A negative value still gives its date, and a value before year 1 gives an empty text.
  EXPECT_EQ("12/29/1899 (Friday)", DateWithWeekdayText(-1.25));
  EXPECT_EQ("", DateWithWeekdayText(-693594.5));
}
