#include "AskCalculator.h"

#include <utility>

#include "Calendar.h"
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

std::vector<TDateTime> FindAskDates(const TAskQuery& query) {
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
