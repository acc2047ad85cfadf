#include "AskCalculator.h"

#include <utility>

#include "Calendar.h"
#include "Diagnostics.h"
#include "rt/Format.h"
#include "rt/FormatDateTime.h"

namespace {

constexpr int kLastYear = 9999;
constexpr int kDecember = 12;
constexpr size_t kDashLineLength = 65;

bool IsLastMonthOfCalendar(TDateTime d) { return YearPart(d) == kLastYear && MonthPart(d) == kDecember; }

}  // namespace

bool IsAskMatch(int instance, uint8_t mask, int month, TDateTime d) {
  return IsNthDayOfMonthByWeekMask(instance, mask, d) && MonthPart(d) == month;
}

std::vector<TDateTime> FindAskDatesDayByDay(const TAskQuery& query) {
  TDateTime from = query.From, to = query.To;
  if (from > to) std::swap(from, to);
  // Whole days: the range's last day counts whatever the times of day of its ends.
  const TDateTime lastDay = TruncToDate(to);
  std::vector<TDateTime> dates;
  TDateTime d = TruncToDate(from);
  while (d <= lastDay) {
    const int month = MonthPart(d);
    if (query.Yearly && month != query.Month) {
      d = AddDays(d, 1);
    } else if (IsAskMatch(query.Instance, query.WeekMask, month, d)) {
      dates.push_back(d);
      // A month has at most one match; after the calendar's last month there is none.
      if (IsLastMonthOfCalendar(d)) break;
      d = FirstDayOfMonth(AddMonths(d, 1));
    } else {
      d = AddDays(d, 1);
    }
  }
  return dates;
}

namespace {

// The day that the week-mask test accepts in a month, found from its first day's weekday
// and its length as IsNthDayOfMonthByWeekMask finds it; 0 when no day matches.
int AskDayOfMonth(int instance, uint8_t mask, int firstWeekday, int length) {
  auto inMask = [&](int day) { return WeekMaskHasDay(mask, (firstWeekday - 1 + day - 1) % 7 + 1); };
  int number;
  if (instance == 5) {
    for (number = length; number > 1 && !inMask(number); --number) {
    }
  } else {
    int running = 0;
    for (number = 1; number <= length; ++number) {
      running += inMask(number) ? 1 : 0;
      if (running >= instance) break;
    }
    if (number > length) number = length;
  }
  return inMask(number) ? number : 0;
}

bool InCalendar(TDateTime x) { return YearPart(x) != 0; }

// Month by month (in yearly mode, year by year) from each month's first weekday and
// length: the answers of the day-by-day search without testing every day.
std::vector<TDateTime> FindAskDatesByMonth(const TAskQuery& query, TDateTime firstDay, TDateTime lastDay) {
  std::vector<TDateTime> dates;
  int year = YearPart(firstDay), month = query.Yearly ? query.Month : MonthPart(firstDay);
  if (query.Yearly && month < MonthPart(firstDay)) ++year;
  const int lastYear = YearPart(lastDay), lastMonth = MonthPart(lastDay);
  while (year < lastYear || (year == lastYear && month <= lastMonth)) {
    const int day = AskDayOfMonth(query.Instance, query.WeekMask, WeekdayNumber(MakeDate(year, month, 1)),
                                  DaysInMonth(year, month));
    if (day) {
      const TDateTime d = MakeDate(year, month, day);
      if (firstDay <= d && d <= lastDay) dates.push_back(d);
    }
    if (query.Yearly || month == kDecember) {
      ++year;
      if (!query.Yearly) month = 1;
    } else {
      ++month;
    }
  }
  return dates;
}

}  // namespace

std::vector<TDateTime> FindAskDates(const TAskQuery& query) {
  TDateTime from = query.From, to = query.To;
  if (from > to) std::swap(from, to);
  const bool byMonth = !HasDiagnosticSender() && InCalendar(from) && InCalendar(to) &&
                       (!query.Yearly || (query.Month >= 1 && query.Month <= kDecember));
  return byMonth ? FindAskDatesByMonth(query, TruncToDate(from), TruncToDate(to)) : FindAskDatesDayByDay(query);
}

std::string AskDescription(const std::string& instanceText, const std::string& maskText) {
  return "The " + instanceText + " " + maskText;
}

std::string AskDescription(const std::string& instanceText, const std::string& maskText,
                           const std::string& monthText) {
  return AskDescription(instanceText, maskText) + " of " + monthText;
}

std::string AskReportText(TDateTime between, TDateTime andDate, const std::string& description,
                          const std::vector<TDateTime>& dates, const std::string& dateFormat) {
  std::string datesText;
  for (TDateTime d : dates) datesText += "\r\n" + FormatDateTime(dateFormat, d);
  return Format("Between %s and %s, the following dates are [%s], %s\r\nTotal (%d) Dates\r\n",
                {FormatDateTime(dateFormat, between), FormatDateTime(dateFormat, andDate), description, datesText,
                 static_cast<int>(dates.size())}) +
         std::string(kDashLineLength, '-');
}
