/*
 * Checks the Ask date search three ways: against hand-worked dates, against FindAskDatesDayByDay
 * as a slower reference, and through the report line built from a range and its dates. Each
 * TAskQuery holds an instance (5 meaning the last match), a week mask, a month, a yearly flag and
 * the two range ends. Results are compared as formatted text, so a failure shows readable dates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AskCalculator.h"
#include "Calendar.h"
#include "rt/FormatDateTime.h"

namespace {

// The optional hour lets cases check two things: found dates lose their time of day, and an end
// day still counts when its time is earlier than the start's.
TDateTime At(int y, int m, int d, int h = 0) { return ComposeDateTime(MakeDate(y, m, d), MakeTime(h, 0, 0, 0)); }

// Minutes are printed so that a result still carrying a time of day fails instead of passing as
// the same date.
std::vector<std::string> Texts(const std::vector<TDateTime>& dates) {
  std::vector<std::string> texts;
  for (TDateTime d : dates) texts.push_back(FormatDateTime("yyyy-mm-dd hh:nn", d));
  return texts;
}

// Each mask has one bit per weekday, bit 0 for Sunday through bit 6 for Saturday. So 127 takes
// every day, 62 Monday to Friday, 2 Monday, 16 Thursday and 32 Friday.
constexpr uint8_t kDay = 127, kWeekday = 62, kMonday = 2, kThursday = 16, kFriday = 32;

}  // namespace

// The ends are put in order before searching. From 31 March back to 15 January 2024, the second
// day of each month gives 2 February and 2 March, and 2 January is dropped as lying before the
// earlier end.
TEST(AskCalculator, FindsTheDaysOfTheQueryWithinTheRange) {
  const struct {
    const char* name;
    TAskQuery query;
    std::vector<std::string> expected;
  } cases[] = {
      {"last day of every month of a leap year",
       {5, kDay, 1, false, At(2024, 1, 1), At(2024, 12, 31)},
       {"2024-01-31 00:00", "2024-02-29 00:00", "2024-03-31 00:00", "2024-04-30 00:00", "2024-05-31 00:00",
        "2024-06-30 00:00", "2024-07-31 00:00", "2024-08-31 00:00", "2024-09-30 00:00", "2024-10-31 00:00",
        "2024-11-30 00:00", "2024-12-31 00:00"}},
      {"last Friday of each month of a half year",
       {5, kFriday, 1, false, At(2024, 1, 1), At(2024, 6, 30)},
       {"2024-01-26 00:00", "2024-02-23 00:00", "2024-03-29 00:00", "2024-04-26 00:00", "2024-05-31 00:00",
        "2024-06-28 00:00"}},
      {"fourth Thursday of November, yearly",
       {4, kThursday, 11, true, At(2023, 1, 1), At(2025, 12, 31)},
       {"2023-11-23 00:00", "2024-11-28 00:00", "2025-11-27 00:00"}},
      {"first weekday of a month starting on a Saturday",
       {1, kWeekday, 1, false, At(2024, 6, 1), At(2024, 6, 30)},
       {"2024-06-03 00:00"}},
      {"a first match before the range's start is skipped",
       {1, kMonday, 1, false, At(2024, 6, 5), At(2024, 8, 31)},
       {"2024-07-01 00:00", "2024-08-05 00:00"}},
      {"no match in the range", {1, kMonday, 1, false, At(2024, 6, 4), At(2024, 6, 30)}, {}},
      {"ends given in reverse order",
       {2, kDay, 1, false, At(2024, 3, 31), At(2024, 1, 15)},
       {"2024-02-02 00:00", "2024-03-02 00:00"}},
      {"the last day counts when the start's time of day is later than the end's",
       {5, kDay, 1, false, At(2024, 3, 1, 18), At(2024, 3, 31, 6)},
       {"2024-03-31 00:00"}},
      {"a match on the start day keeps its day whatever the start's time",
       {1, kDay, 1, false, At(2024, 3, 1, 18), At(2024, 3, 1, 6)},
       {"2024-03-01 00:00"}},
      {"days before 30 December 1899",
       {5, kDay, 1, false, At(1899, 11, 30, 18), At(1899, 12, 31, 6)},
       {"1899-11-30 00:00", "1899-12-31 00:00"}},
      {"the calendar's last month ends the search",
       {5, kDay, 1, false, At(9999, 11, 1), At(9999, 12, 31, 23)},
       {"9999-11-30 00:00", "9999-12-31 00:00"}},
      {"first day of December 9999, yearly",
       {1, kDay, 12, true, At(9998, 1, 1), At(9999, 12, 31)},
       {"9998-12-01 00:00", "9999-12-01 00:00"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, Texts(FindAskDates(c.query))) << c.name;
}

TEST(AskCalculator, ReportLineNamesTheRangeAsEnteredTheDatesAndTheirTotal) {
  const std::string dashes(65, '-');
  // The range prints in the order given and through the format, so the later end comes first and
  // its 09:00 disappears. The trailing space in "Thursday " makes the double space before "of",
  // and every date line ends in CR LF.
  EXPECT_EQ("Between 2025-12-31 and 2023-01-01, the following dates are [The fourth Thursday  of November], "
            "\r\n2023-11-23\r\n2024-11-28\r\n2025-11-27\r\nTotal (3) Dates\r\n" + dashes,
            AskReportText(At(2025, 12, 31, 9), At(2023, 1, 1), AskDescription("fourth", "Thursday ", "November"),
                          {At(2023, 11, 23), At(2024, 11, 28), At(2025, 11, 27)}, "yyyy-mm-dd"));
  // An empty result still gives the header and a total of zero, followed by the same 65-dash rule.
  EXPECT_EQ("Between 2024-06-04 and 2024-06-30, the following dates are [The first Wednesday ], \r\n"
            "Total (0) Dates\r\n" + dashes,
            AskReportText(At(2024, 6, 4), At(2024, 6, 30), AskDescription("first", "Wednesday "), {}, "yyyy-mm-dd"));
}

// The month-by-month search gives the day-by-day search's answers: every instance with
// every week-mask choice over one 400-year cycle (the Gregorian weekdays repeat after it),
// yearly mode for every month, the last Saturday of every month over the whole calendar,
// and ranges that start and end inside a month.
TEST(AskCalculator, MonthByMonthSearchAgreesWithTheDayByDaySearch) {
  // The query's fields are streamed on failure because one loop runs hundreds of unnamed queries.
  auto agree = [](const TAskQuery& query) {
    EXPECT_EQ(Texts(FindAskDatesDayByDay(query)), Texts(FindAskDates(query)))
        << query.Instance << " " << int(query.WeekMask) << " " << query.Month << (query.Yearly ? " yearly" : "");
  };
  const TDateTime cycleStart = At(2001, 1, 1), cycleEnd = At(2400, 12, 31, 23);
  for (int instance = 1; instance <= 5; ++instance)
    for (uint8_t mask : WeekMaskTable) agree({instance, mask, 1, false, cycleStart, cycleEnd});
  for (int month = 1; month <= 12; ++month) agree({4, kThursday, month, true, cycleStart, cycleEnd});
  agree({5, 64, 1, false, At(1, 1, 1), At(9999, 12, 31, 23)});
  // Odd inputs must agree too: a range starting and ending mid-month, reversed ends whose start
  // time is earlier than the end's, an empty mask that matches nothing, and yearly mode with month
  // 0.
  for (TAskQuery query : {TAskQuery{1, kMonday, 1, false, At(2024, 1, 10), At(2024, 3, 3)},
                          TAskQuery{5, kDay, 3, true, At(2024, 3, 31, 8), At(2020, 3, 31, 9)},
                          TAskQuery{2, 0, 1, false, At(2024, 1, 1), At(2024, 12, 31)},
                          TAskQuery{5, kFriday, 0, true, At(2024, 1, 1), At(2024, 12, 31)}})
    agree(query);
}
