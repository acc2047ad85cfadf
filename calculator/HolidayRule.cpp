#include "HolidayRule.h"

#include <algorithm>

#include "Calendar.h"
#include "WeekdayText.h"

const std::vector<std::string> MonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
const std::vector<std::string> InstanceNames = {"First", "Second", "Third", "Fourth", "Last"};
const std::vector<std::string> WeekMaskNames = {"Day",     "Weekday",  "Weekend day", "Sunday",   "Monday",
                                                "Tuesday", "Wednesday", "Thursday",   "Friday",   "Saturday"};

namespace {

const std::string& NameAt(const std::vector<std::string>& names, int32_t index) {
  static const std::string none;
  return index >= 0 && index < static_cast<int32_t>(names.size()) ? names[index] : none;
}

}  // namespace

std::string RecurrenceDescription(const THolidayRule& rule) {
  switch (static_cast<THolidayKind>(rule.kind)) {
    case THolidayKind::YearlyDate:
      return "Every " + NameAt(MonthNames, rule.monthIndex) + " " + std::to_string(rule.dayOfMonth);
    case THolidayKind::YearlyNth:
      return "The " + NameAt(InstanceNames, rule.instance) + " " + NameAt(WeekMaskNames, rule.weekMaskIndex) +
             " of " + NameAt(MonthNames, rule.monthIndex);
    case THolidayKind::OneDate:
      return DateWithWeekdayText(rule.date);
  }
  return "";
}

bool YearlyDateExists(int32_t monthIndex, int32_t day) {
  constexpr int kLeapYear = 2000;
  return monthIndex >= 0 && monthIndex < 12 && day >= 1 && day <= DaysInMonth(kLeapYear, monthIndex + 1);
}

int NthDayOfMonthByWeekMask(int year, int month, int instance, uint8_t weekMask) {
  const TDateTime first = MakeDate(year, month, 1);
  const int firstWeekday = WeekdayNumber(first);
  const int length = DayPart(LastMomentOfMonth(first));
  auto matches = [&](int day) { return WeekMaskHasDay(weekMask, (firstWeekday - 1 + day - 1) % 7 + 1); };
  if (instance >= 4) {
    for (int day = length; day > 1; --day)
      if (matches(day)) return day;
    return 1;
  }
  int seen = 0;
  for (int day = 1; day <= length; ++day)
    if (matches(day) && ++seen > instance) return day;
  return length;
}

void AppendHolidayDates(const THolidayRule& rule, TDateTime first, TDateTime last, std::vector<TDateTime>& dates) {
  if (!rule.enabled || first > last) return;
  auto addIfInRange = [&](TDateTime d) {
    if (first <= d && d <= last) dates.push_back(d);
  };
  const int firstYear = YearPart(first), lastYear = YearPart(last);
  switch (static_cast<THolidayKind>(rule.kind)) {
    case THolidayKind::YearlyDate:
      for (int year = firstYear; year <= lastYear; ++year) {
        TDateTime d;
        if (TryMakeDate(year, rule.monthIndex + 1, rule.dayOfMonth, d)) addIfInRange(d);
      }
      break;
    case THolidayKind::YearlyNth: {
      const uint8_t mask = WeekMaskOfIndex(rule.weekMaskIndex);
      for (int year = firstYear; year <= lastYear; ++year)
        addIfInRange(MakeDate(year, rule.monthIndex + 1,
                              NthDayOfMonthByWeekMask(year, rule.monthIndex + 1, rule.instance, mask)));
      break;
    }
    case THolidayKind::OneDate:
      addIfInRange(TruncToDate(rule.date));
      break;
  }
}

bool IsHolidaySection(const std::string& section) { return section.find("Holiday") != std::string::npos; }

std::string NextHolidaySectionName(const std::vector<std::string>& usedNames) {
  std::string next;
  for (size_t k = 1; k <= usedNames.size() + 1; ++k) {
    std::string candidate = "Holiday " + std::to_string(k);
    if (std::find(usedNames.begin(), usedNames.end(), candidate) == usedNames.end()) next = std::move(candidate);
  }
  return next;
}
