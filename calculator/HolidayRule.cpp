/*
 * Holds the name tables for holiday rules, the text that describes a rule, and the days a rule
 * yields in a date range. RecurrenceDescription builds the text stored as HolidayRPDesc.
 * AppendHolidayDates steps through the rule's month year by year with TMonthInEachYear, and for
 * nth-weekday rules looks the day up in a table that NthDayByWeekMask fills.
 * NextHolidaySectionName picks the section name offered to a new holiday.
 */
#include "HolidayRule.h"

#include <algorithm>
#include <unordered_set>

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
  // An index outside the table gives an empty name, so a description is still built.
  return index >= 0 && index < static_cast<int32_t>(names.size()) ? names[index] : none;
}

}  // namespace

std::string RecurrenceDescription(const THolidayRule& rule) {
  switch (static_cast<THolidayKind>(rule.kind)) {
    case THolidayKind::YearlyDate:
      return "Every " + NameAt(MonthNames, rule.monthIndex) + " " + std::to_string(rule.dayOfMonth);
    case THolidayKind::YearlyNth:
      // Example: instance 4, weekMaskIndex 4 and monthIndex 0 give "The Last Monday of January"; a
      // yearly date with monthIndex 11 and day 25 gives "Every December 25".
      return "The " + NameAt(InstanceNames, rule.instance) + " " + NameAt(WeekMaskNames, rule.weekMaskIndex) +
             " of " + NameAt(MonthNames, rule.monthIndex);
    case THolidayKind::OneDate:
      return DateWithWeekdayText(rule.date);
  }
  return "";
}

bool YearlyDateExists(int32_t monthIndex, int32_t day) {
  // 2000 is a leap year, so 29 February passes: the day need exist in only one year.
  constexpr int kLeapYear = 2000;
  return monthIndex >= 0 && monthIndex < 12 && day >= 1 && day <= DaysInMonth(kLeapYear, monthIndex + 1);
}

namespace {

// The day (1..length) of a month whose first day has the weekday firstWeekday (1 = Sunday).
int NthDayByWeekMask(int firstWeekday, int length, int instance, uint8_t weekMask) {
  // Weekdays count from 1 = Sunday; example: in a month starting on a Wednesday (4), day 5 has the
  // weekday (3 + 4) % 7 + 1 = 1, a Sunday.
  auto matches = [&](int day) { return WeekMaskHasDay(weekMask, (firstWeekday - 1 + day - 1) % 7 + 1); };
  if (instance >= 4) {
    // Searches from the end down to day 2; when none of those matches, day 1 is returned without
    // being tested.
    for (int day = length; day > 1; --day)
      if (matches(day)) return day;
    return 1;
  }
  int seen = 0;
  for (int day = 1; day <= length; ++day)
    if (matches(day) && ++seen > instance) return day;
  return length;
}

}  // namespace

int NthDayOfMonthByWeekMask(int year, int month, int instance, uint8_t weekMask) {
  return NthDayByWeekMask(WeekdayNumber(MakeDate(year, month, 1)), DaysInMonth(year, month), instance, weekMask);
}

namespace {

// The first day of one month in every year of a range, with its weekday and the month's
// length, stepped from year to year without decoding a date (a count over 0001-9999 asks
// for about 500,000 holiday dates).
class TMonthInEachYear {
 public:
  TMonthInEachYear(int year, int month)
      : year_(year),
        month_(month),
        commonLength_(DaysInMonth(1, month)),
        start_(static_cast<THolidayDay>(MakeDate(year, month, 1))),
        weekday_(WeekdayNumber(start_)) {
    LookAhead();
  }

  int Year() const { return year_; }
  THolidayDay Start() const { return start_; }
  int Weekday() const { return weekday_; }  // 1 = Sunday
  int Length() const { return length_; }

  void NextYear() {
    const int days = leapAhead_ ? 366 : 365;
    ++year_;
    start_ += days;
    // Example: 366 days are 52 weeks and 2 days, so a month starting on a Monday (2) starts a year
    // later on (2 - 1 + 366) % 7 + 1 = 4, a Wednesday.
    weekday_ = (weekday_ - 1 + days) % 7 + 1;
    LookAhead();
  }

 private:
  // The February between this month and the same month a year later: this year's up to
  // February, else next year's. It gives the step and February's own length.
  void LookAhead() {
    // Example: for March 2023 the step to March 2024 crosses February 2024, a leap year, so it is
    // 366 days.
    leapAhead_ = IsLeapYear(month_ <= 2 ? year_ : year_ + 1);
    length_ = month_ == 2 && leapAhead_ ? 29 : commonLength_;
  }

  int year_, month_, commonLength_;
  THolidayDay start_;
  int weekday_;
  bool leapAhead_ = false;
  int length_ = 0;
};

}  // namespace

void AppendHolidayDates(const THolidayRule& rule, TDateTime first, TDateTime last, std::vector<THolidayDay>& days) {
  if (!rule.enabled || first > last) return;
  const auto firstDay = static_cast<THolidayDay>(first), lastDay = static_cast<THolidayDay>(last);
  auto addIfInRange = [&](THolidayDay d) {
    if (firstDay <= d && d <= lastDay) days.push_back(d);
  };
  const int firstYear = YearPart(first), lastYear = YearPart(last);
  const int month = rule.monthIndex + 1;
  switch (static_cast<THolidayKind>(rule.kind)) {
    case THolidayKind::YearlyDate:
      if (month < 1 || month > 12 || rule.dayOfMonth < 1) break;
      for (TMonthInEachYear m(firstYear, month); m.Year() <= lastYear; m.NextYear())
        if (rule.dayOfMonth <= m.Length()) addIfInRange(m.Start() + (rule.dayOfMonth - 1));
      break;
    case THolidayKind::YearlyNth: {
      // The day depends on the month's first weekday and length alone: 28 answers serve
      // every year.
      const uint8_t mask = WeekMaskOfIndex(rule.weekMaskIndex);
      int dayOf[7][4];
      for (int weekday = 1; weekday <= 7; ++weekday)
        for (int length = 28; length <= 31; ++length)
          dayOf[weekday - 1][length - 28] = NthDayByWeekMask(weekday, length, rule.instance, mask);
      for (TMonthInEachYear m(firstYear, month); m.Year() <= lastYear; m.NextYear())
        addIfInRange(m.Start() + (dayOf[m.Weekday() - 1][m.Length() - 28] - 1));
      break;
    }
    case THolidayKind::OneDate:
      addIfInRange(static_cast<THolidayDay>(TruncToDate(rule.date)));
      break;
  }
}

// Case-sensitive and matched anywhere in the name, so "My Holiday" counts but "holiday 1" does
// not.
bool IsHolidaySection(const std::string& section) { return section.find("Holiday") != std::string::npos; }

std::string NextHolidaySectionName(const std::vector<std::string>& usedNames) {
  const std::unordered_set<std::string> used(usedNames.begin(), usedNames.end());
  // Of the size + 1 candidates at most size are used, so one is free, and counting down returns
  // the highest free one: "Holiday 1" and "Holiday 3" give k = 3, which is used, then "Holiday 2".
  for (size_t k = usedNames.size() + 1; k >= 1; --k)
    if (std::string candidate = "Holiday " + std::to_string(k); !used.contains(candidate)) return candidate;
  return {};
}
