/*
 * Tests CountDays, which counts the days between two dates and subtracts skipped weekdays and
 * holiday dates. It also covers the holiday rules, the report blocks, and the search for a date a
 * given number of counted days away. Rules come in three kinds, built by Yearly (kind 2), Nth
 * (kind 3) and Once (kind 4). A count keeps both the holidays found rule by rule and the sorted
 * distinct list it subtracts. Two tests compare with Python scripts fed through a temporary file
 * and a pipe.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Calendar.h"
#include "DayCount.h"
#include "DayCountReport.h"
#include "rt/FormatDateTime.h"
#include "rt/StandardErrors.h"
#include "support/TempPath.h"

namespace {

TDateTime D(int y, int m, int d) { return MakeDate(y, m, d); }

// skipWeekday is indexed 0 for Sunday to 6 for Saturday, as in the constants below.
TDayCountOptions Options(bool includeStart, bool includeEnd, std::initializer_list<int> skipped = {}) {
  TDayCountOptions options;
  options.includeStart = includeStart;
  options.includeEnd = includeEnd;
  for (int weekday : skipped) options.skipWeekday[weekday] = true;
  return options;
}

constexpr int Sun = 0, Mon = 1, Tue = 2, Wed = 3, Thu = 4, Fri = 5, Sat = 6;

// monthIndex is 0-based, so Yearly(..., 6, 4) is 4 July.
THolidayRule Yearly(const char* section, int monthIndex, int day) {
  THolidayRule rule;
  rule.section = section;
  rule.kind = 2;
  rule.monthIndex = monthIndex;
  rule.dayOfMonth = day;
  return rule;
}

// instance is 0-based with 4 meaning the last match, and weekMaskIndex picks an entry of
// WeekMaskTable. So Nth(..., 0, 4, 8) is the first Monday of September.
THolidayRule Nth(const char* section, int instance, int weekMaskIndex, int monthIndex) {
  THolidayRule rule;
  rule.section = section;
  rule.kind = 3;
  rule.instance = instance;
  rule.weekMaskIndex = weekMaskIndex;
  rule.monthIndex = monthIndex;
  return rule;
}

// A disabled rule stays in the options but yields no holiday.
THolidayRule Once(const char* section, TDateTime date, bool enabled = true) {
  THolidayRule rule;
  rule.section = section;
  rule.kind = 4;
  rule.date = date;
  rule.enabled = enabled;
  return rule;
}

std::vector<std::string> Texts(const std::vector<THolidayDay>& days) {
  std::vector<std::string> texts;
  for (THolidayDay d : days) texts.push_back(FormatDateTime("yyyy-mm-dd", d));
  return texts;
}

// Holidays of 2024 with Saturdays and Sundays skipped: 1 January (Monday) twice, 4 July
// (Thursday) every year, the first Monday of September (2 September), 25 December
// (Wednesday), 16 June (a Sunday), a disabled date and a date outside the range.
TDayCountOptions HolidayFixture() {
  TDayCountOptions options = Options(true, true, {Sat, Sun});
  options.skipHolidays = true;
  // Rule order matters: holidaysFound lists dates rule by rule, so Holiday 5's 16 June comes after
  // Holiday 4's 25 December.
  options.holidays = {Once("Holiday 1", D(2024, 1, 1)),       Yearly("Holiday 2", 6, 4),
                      Nth("Holiday 3", 0, 4, 8),               Once("Holiday 4", D(2024, 12, 25)),
                      Once("Holiday 5", D(2024, 6, 16)),       Once("Holiday 6", D(2024, 3, 1), false),
                      Yearly("My Holiday 7", 0, 1),            Once("Holiday 8", D(2025, 1, 2))};
  return options;
}

}  // namespace

// The include flags apply to the earlier and the later date, not to the first and second argument.
// 9 June back to 3 June with only includeStart counts 3 to 8 June, 6 days, and Monday to Friday
// leave 5. Adjacent days with both ends excluded give 0, and a one-day range on a skipped weekday
// leaves 0.
TEST(DayCount, CountsTheRangeWithItsIncludedEndPoints) {
  const struct {
    TDateTime start, end;
    TDayCountOptions options;
    int32_t days, left;
  } cases[] = {
      {D(2024, 6, 3), D(2024, 6, 9), Options(true, true), 7, 7},
      {D(2024, 6, 3), D(2024, 6, 9), Options(true, true, {Sat, Sun}), 7, 5},
      {D(2024, 6, 3), D(2024, 6, 9), Options(false, false, {Sat, Sun}), 5, 4},
      {D(2024, 6, 9), D(2024, 6, 3), Options(true, false, {Sat, Sun}), 6, 5},
      {D(2024, 6, 3), D(2024, 6, 3), Options(false, false), 0, 0},
      {D(2024, 6, 3), D(2024, 6, 3), Options(true, true), 1, 1},
      {D(2024, 6, 3), D(2024, 6, 3), Options(true, true, {Mon}), 1, 0},
      {D(2024, 6, 3), D(2024, 6, 4), Options(false, false), 0, 0},
      {D(2024, 1, 1), D(2024, 12, 31), Options(true, true, {Sun, Mon, Tue, Wed, Thu, Fri, Sat}), 366, 0},
  };
  for (const auto& c : cases) {
    const TDayCount count = CountDays(c.start, c.end, c.options);
    EXPECT_EQ(count.days, c.days) << FormatDateTime("yyyy-mm-dd", c.start);
    EXPECT_EQ(count.DaysLeft(), c.left) << FormatDateTime("yyyy-mm-dd", c.start);
  }
}

#ifndef _WIN32
// Python cannot be started from a Windows program under Wine.
TEST(DayCount, AgreesWithPythonsCalendar) {
  // A fixed seed makes the 300 random cases the same on every run.
  std::mt19937 random(20241212);
  std::string input;
  struct Case {
    TDateTime a, b;
    bool includeStart, includeEnd;
    int mask;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 300; ++i) {
    // a lies in the first 3652000 days from year 1 and b within 1000 days of it either way. A case
    // is dropped when b decodes as year 0, as a day outside the calendar does.
    const TDateTime a = D(1, 1, 1) + static_cast<int>(random() % 3652000);
    const TDateTime b = a + static_cast<int>(random() % 2000) - 1000;
    if (YearPart(b) == 0) continue;
    // Bit i of the mask skips weekday i, the same order as skipWeekday.
    cases.push_back({a, b, random() % 2 == 0, random() % 2 == 0, static_cast<int>(random() % 128)});
    const Case& c = cases.back();
    input += FormatDateTime("yyyy-mm-dd ", c.a) + FormatDateTime("yyyy-mm-dd ", c.b) + (c.includeStart ? "1 " : "0 ") +
             (c.includeEnd ? "1 " : "0 ") + std::to_string(c.mask) + "\n";
  }
  const std::string inputFile = UniqueTempPath("count_days_input.txt").string();
  std::FILE* file = std::fopen(inputFile.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(input.c_str(), file);
  std::fclose(file);
  // The oracle answers one line of total days and days left per case, read back in the order
  // written.
  std::FILE* oracle = popen(("python3 " QUILLORY_FIXTURES "/count_days_oracle.py < " + inputFile).c_str(), "r");
  ASSERT_NE(oracle, nullptr);
  for (const Case& c : cases) {
    TDayCountOptions options = Options(c.includeStart, c.includeEnd);
    for (int i = 0; i < 7; ++i) options.skipWeekday[i] = (c.mask >> i & 1) != 0;
    const TDayCount count = CountDays(c.a, c.b, options);
    int days = -1, left = -1;
    ASSERT_EQ(std::fscanf(oracle, "%d %d", &days, &left), 2);
    EXPECT_EQ(count.days, days) << FormatDateTime("yyyy-mm-dd ", c.a) << FormatDateTime("yyyy-mm-dd", c.b);
    EXPECT_EQ(count.DaysLeft(), left) << FormatDateTime("yyyy-mm-dd ", c.a) << FormatDateTime("yyyy-mm-dd", c.b);
  }
  EXPECT_EQ(pclose(oracle), 0);
  std::remove(inputFile.c_str());
}
// Every kind of rule over the whole calendar, in months around the leap day and at the
// year's ends, against the holidays Python's calendar gives.
TEST(DayCount, HolidaysOfTheWholeCalendarAgreeWithPython) {
  TDayCountOptions options = Options(true, true, {Sat, Sun});
  options.skipHolidays = true;
  // The first input line gives the range and the skipped-weekday mask, 65 being Saturday and
  // Sunday as in the options. Each rule then follows as its kind and fields, with the month
  // 1-based while the rule itself takes it 0-based.
  std::string input = "0001-01-01 9999-12-31 65\n";
  for (const auto& [month, day] : std::vector<std::pair<int, int>>{{1, 1}, {2, 28}, {2, 29}, {3, 1}, {12, 31}}) {
    options.holidays.push_back(Yearly("Yearly", month - 1, day));
    input += "2 " + std::to_string(month) + " " + std::to_string(day) + "\n";
  }
  for (int month : {1, 2, 3, 11, 12}) {
    for (int instance = 0; instance <= 4; ++instance) {
      const int maskIndex = (month + instance) % 10;
      options.holidays.push_back(Nth("Nth", instance, maskIndex, month - 1));
      // The oracle is sent the mask value, not its index in the table.
      input += "3 " + std::to_string(month) + " " + std::to_string(instance) + " " +
               std::to_string(WeekMaskOfIndex(maskIndex)) + "\n";
    }
  }
  // Single dates at the calendar's first day, a leap day of 1600, day 0 and the last day.
  for (TDateTime once : {D(1, 1, 1), D(1600, 2, 29), D(1899, 12, 30), D(9999, 12, 31)}) {
    options.holidays.push_back(Once("Once", once));
    input += "4 " + FormatDateTime("yyyy-mm-dd", once) + "\n";
  }
  const std::string inputFile = UniqueTempPath("holiday_dates_input.txt").string();
  std::FILE* file = std::fopen(inputFile.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(input.c_str(), file);
  std::fclose(file);
  std::FILE* oracle = popen(("python3 " QUILLORY_FIXTURES "/holiday_dates_oracle.py < " + inputFile).c_str(), "r");
  ASSERT_NE(oracle, nullptr);
  int left = -1;
  // The oracle prints the days left first, then each holiday as a day number to compare with
  // count.holidays.
  ASSERT_EQ(std::fscanf(oracle, "%d", &left), 1);
  std::vector<THolidayDay> expected;
  for (THolidayDay day = 0; std::fscanf(oracle, "%d", &day) == 1;) expected.push_back(day);
  EXPECT_EQ(pclose(oracle), 0);
  std::remove(inputFile.c_str());

  const TDayCount count = CountDays(D(1, 1, 1), D(9999, 12, 31), options);
  // ASSERT stops at the first differing holiday, so a shifted list reports one error instead of
  // thousands.
  ASSERT_EQ(count.holidays.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(count.holidays[i], expected[i]) << FormatDateTime("yyyy-mm-dd", expected[i]);
  EXPECT_EQ(count.DaysLeft(), left);
}
#endif

TEST(DayCount, SkipsEnabledHolidaysOnceEach) {
  const TDayCount count = CountDays(D(2024, 1, 1), D(2024, 12, 31), HolidayFixture());
  // holidaysFound keeps each enabled in-range match in rule order, duplicates included. holidays
  // is sorted and holds 1 January once.
  EXPECT_EQ(Texts(count.holidaysFound),
            (std::vector<std::string>{"2024-01-01", "2024-07-04", "2024-09-02", "2024-12-25", "2024-06-16",
                                      "2024-01-01"}));
  EXPECT_EQ(Texts(count.holidays),
            (std::vector<std::string>{"2024-01-01", "2024-06-16", "2024-07-04", "2024-09-02", "2024-12-25"}));
  EXPECT_EQ(count.days, 366);
  // 2024 begins on a Monday and has 366 days: 52 whole weeks plus a Monday and a Tuesday, so 104
  // weekend days.
  EXPECT_EQ(count.WeekendTotal(), 104);
  // 16 June is a skipped Sunday: counted once, as a holiday.
  EXPECT_EQ(count.SkippedTotal(), 103);
  // 258 days are left after the 103 skipped weekend days that are not holidays and the 5 distinct
  // holidays.
  EXPECT_EQ(count.DaysLeft(), 366 - 103 - 5);
}

TEST(DayCount, YearlyDatesSkipTheYearsWithoutThem) {
  TDayCountOptions options = Options(true, true);
  options.skipHolidays = true;
  // Month index 1, day 29 exists only in leap years; month index 3, day 31 (31 April) never exists
  // and yields nothing.
  options.holidays = {Yearly("Holiday 1", 1, 29), Yearly("Holiday 2", 3, 31)};
  const TDayCount count = CountDays(D(2023, 1, 1), D(2028, 12, 31), options);
  EXPECT_EQ(Texts(count.holidays), (std::vector<std::string>{"2024-02-29", "2028-02-29"}));
}

TEST(DayCount, NthDayRuleAgreesWithTheCalendarsWeekMaskTest) {
  for (int year : {2023, 2024}) {
    for (int month = 1; month <= 12; ++month) {
      for (int instance = 0; instance <= 4; ++instance) {
        for (int maskIndex = 0; maskIndex < 10; ++maskIndex) {
          const uint8_t mask = WeekMaskOfIndex(maskIndex);
          // NthDayOfMonthByWeekMask takes the rule's 0-based instance and
          // IsNthDayOfMonthByWeekMask the 1-based one, hence instance + 1. The day returned must
          // be the only day of the month the check accepts.
          const int day = NthDayOfMonthByWeekMask(year, month, instance, mask);
          for (int d = 1; d <= DayPart(LastMomentOfMonth(D(year, month, 1))); ++d)
            EXPECT_EQ(IsNthDayOfMonthByWeekMask(instance + 1, mask, D(year, month, d)), d == day)
                << year << "-" << month << "-" << d << " instance " << instance << " mask " << maskIndex;
        }
      }
    }
  }
}

TEST(DayCount, RecurrenceDescriptionsQuoteTheDialogsTexts) {
  EXPECT_EQ(RecurrenceDescription(Yearly("Holiday 1", 5, 3)), "Every June 3");
  EXPECT_EQ(RecurrenceDescription(Nth("Holiday 1", 0, 4, 5)), "The First Monday of June");
  // Instance 4 reads as Last and mask index 2 as Weekend day.
  EXPECT_EQ(RecurrenceDescription(Nth("Holiday 1", 4, 2, 11)), "The Last Weekend day of December");
  EXPECT_EQ(RecurrenceDescription(Once("Holiday 1", D(2008, 7, 1))), "7/1/2008 (Tuesday)");
}

TEST(DayCount, NextSectionTakesTheHighestFreeNumber) {
  const struct {
    std::vector<std::string> used;
    const char* next;
  } cases[] = {
      {{}, "Holiday 1"},
      {{"Holiday 1", "Holiday 3"}, "Holiday 2"},
      {{"Holiday 1", "Holiday 2", "Holiday 3"}, "Holiday 4"},
      {{"Holiday 5"}, "Holiday 2"},
      {{"My Holiday 1"}, "Holiday 2"},
  };
  // Where that name is free, each expected name is one more than the number of names in use. With
  // Holiday 1 and Holiday 3 in use, 3 is taken and Holiday 2 is expected. A name with another
  // prefix still counts toward the number.
  for (const auto& c : cases) EXPECT_EQ(NextHolidaySectionName(c.used), c.next);
}

TEST(DayCount, ReportGivesTheCountsAndTheHolidays) {
  const TDayCountOptions options = HolidayFixture();
  // The ends are reversed and 1 January lies outside the range, so both lists hold 4 dates. The
  // first keeps rule order and the second is sorted.
  const TDayCount count = CountDays(D(2024, 12, 31), D(2024, 6, 1), options);
  const auto format = [](TDateTime d) { return FormatDateTime("dddd, mmmm d, yyyy", d); };
  std::string text;
  for (const TReportBlock& block : HolidayListBlocks(count)) text += block.text + "|";
  EXPECT_EQ(text,
            "[4] Holiday(s) before process!|7/4/2024\r\n9/2/2024\r\n12/25/2024\r\n6/16/2024\r\n|"
            "[4] Holiday(s) after duplicated dates are removed!|6/16/2024\r\n7/4/2024\r\n9/2/2024\r\n12/25/2024\r\n|");
  const std::vector<TReportBlock> blocks = DayCountReportBlocks(count, D(2024, 12, 31), D(2024, 6, 1), options, format);
  ASSERT_EQ(blocks.size(), 4u);
  // 1 June to 31 December 2024 with both ends included is 214 days, each end shown in brackets.
  // The 62 weekend days minus 16 June, counted as a holiday, give 61 other skipped days, and 214 -
  // 4 - 61 = 149.
  EXPECT_EQ(blocks[0].text,
            "Start Date: [Tuesday, December 31, 2024] \r\nEnd Date:   [Saturday, June 1, 2024] \r\n"
            "The duration(delta) is [214] days.\r\nDelta(the difference between Start Time & End Time) can also be "
            "converted to one of these time units: ");
  EXPECT_FALSE(blocks[0].setColour);
  EXPECT_EQ(blocks[1].text, "Sunday: 31, Monday: 31, Tuesday: 31, Wednesday: 30, Thursday: 30, Friday: 30, Saturday: 31 ");
  EXPECT_EQ(blocks[1].colour, 0xFF0000u);
  EXPECT_EQ(blocks[2].text, "Weekday: 152, Weekend day: 62 \r\n");
  EXPECT_EQ(blocks[2].underline, TReportBlock::TUnderline::Add);
  EXPECT_EQ(blocks[3].text,
            "The holiday(s) have been skipped: \r\nSunday, June 16, 2024\r\nThursday, July 4, 2024\r\n"
            "Monday, September 2, 2024\r\nWednesday, December 25, 2024 \r\nTotal [4] holiday(s) have been skipped. "
            "Total [61] other day(s) have been skipped. The number of left day(s) is [149].\r\n" +
                std::string(65, '-'));
  EXPECT_EQ(blocks[3].colour, 0x808000u);
  EXPECT_EQ(blocks[3].underline, TReportBlock::TUnderline::Remove);
  const TDayCount excluded = CountDays(D(2024, 6, 1), D(2024, 6, 1), Options(false, false));
  // With both ends excluded, the dates are shown in parentheses instead of brackets.
  EXPECT_EQ(DayCountReportBlocks(excluded, D(2024, 6, 1), D(2024, 6, 1), Options(false, false), format)[0].text.substr(0, 79),
            "Start Date: (Saturday, June 1, 2024) \r\nEnd Date:   (Saturday, June 1, 2024) \r\nT");
}

TEST(DaySearch, FindsTheDateSoManyCountedDaysAway) {
  TDayCountOptions options = HolidayFixture();
  options.includeStart = options.includeEnd = false;
  std::vector<std::string> steps;
  // The search calls this function for every range it tries, and each call is recorded so the test
  // can check the range the search settled on.
  const auto count = [&](TDateTime s, TDateTime e) {
    steps.push_back(FormatDateTime("yyyy-mm-dd", s) + ".." + FormatDateTime("yyyy-mm-dd", e));
    return CountDays(s, e, options).DaysLeft();
  };
  // Both end points excluded: from Friday 28 June 2024, the tenth working day with 4 July
  // off is Monday 15 July, so the end date is the day after it.
  TDaySearchResult result = SearchDaysToCount(true, D(2024, 6, 28), 0, 10, count);
  EXPECT_TRUE(result.found);
  // The span is 18 days: 28 June plus 18 is 16 July.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", D(2024, 6, 28) + result.span), "2024-07-16");
  EXPECT_EQ(steps.back(), "2024-06-28..2024-07-16");
  // Backwards from Monday 15 July the tenth working day is Friday 28 June, the start the
  // day before it.
  result = SearchDaysToCount(false, 0, D(2024, 7, 15), 10, count);
  EXPECT_TRUE(result.found);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", D(2024, 7, 15) - result.span), "2024-06-27");
}

TEST(DaySearch, EndsForEveryCount) {
  int steps = 0;
  TDayCountOptions options = Options(true, true);
  const auto count = [&](TDateTime s, TDateTime e) {
    ++steps;
    return CountDays(s, e, options).DaysLeft();
  };
  // Nothing to count: one count of the start date, found at once.
  TDaySearchResult result = SearchDaysToCount(true, D(2024, 6, 3), 0, 0, count);
  EXPECT_TRUE(result.found);
  EXPECT_EQ(result.span, 0);
  EXPECT_EQ(steps, 1);
  // Every weekday skipped: no date can be reached; the search gives up after 11 counts.
  steps = 0;
  options = Options(false, false, {Sun, Mon, Tue, Wed, Thu, Fri, Sat});
  result = SearchDaysToCount(false, 0, D(2024, 6, 3), 10, count);
  EXPECT_FALSE(result.found);
  EXPECT_EQ(steps, 11);
  EXPECT_THROW(SearchDaysToCount(true, D(2024, 6, 3), 0, -1, count), EConvertError);
}

TEST(DayCount, RangesBeyondTheCalendarAreRefused) {
  // Five days past 31 December 9999 lies outside the calendar and throws. The whole calendar
  // counts 3652059 days with both ends included.
  EXPECT_THROW(CountDays(D(9999, 12, 1), D(9999, 12, 31) + 5, Options(true, true)), EConvertError);
  EXPECT_EQ(CountDays(D(1, 1, 1), D(9999, 12, 31), Options(true, true)).days, 3652059);
}
