#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "rt/DateTime.h"

// The kinds of holiday a section of the holiday file describes.
enum class THolidayKind : int32_t {
  YearlyDate = 2,  // every year on a month and day
  YearlyNth = 3,   // the n-th day of a kind (week mask) in a month, every year
  OneDate = 4,     // one date
};

// One holiday of the holiday file, as its section holds it. Unused fields keep the
// defaults a reader gives missing keys.
struct THolidayRule {
  std::string section;
  std::string name;
  bool enabled = true;
  int32_t kind = static_cast<int32_t>(THolidayKind::YearlyDate);  // other values: no dates
  int32_t monthIndex = 0;    // 0 = January
  int32_t dayOfMonth = 1;
  int32_t instance = 0;      // 0 first .. 3 fourth, 4 last
  int32_t weekMaskIndex = 0; // index into WeekMaskTable
  TDateTime date = 0;
  std::string description;   // the recurrence pattern as listed
};

// The texts of the entry dialog's lists, which the recurrence descriptions quote.
extern const std::vector<std::string> MonthNames;      // "January" .. "December"
extern const std::vector<std::string> InstanceNames;   // "First" .. "Fourth", "Last"
extern const std::vector<std::string> WeekMaskNames;   // "Day", "Weekday", "Weekend day", "Sunday" ..

// "Every June 3", "The First Monday of June", "7/1/2008 (Tuesday)"; empty for another kind.
std::string RecurrenceDescription(const THolidayRule& rule);

// False for a yearly date that no year has (30 February, 31 April); 29 February exists.
bool YearlyDateExists(int32_t monthIndex, int32_t day);

// The day (1..31) of the month that is the instance-th (0 first .. 3 fourth, 4 last) day
// whose weekday lies in the mask.
int NthDayOfMonthByWeekMask(int year, int month, int instance, uint8_t weekMask);

// A holiday as the whole day it falls on: days since 30 December 1899, the date-time value
// of that day without a time.
using THolidayDay = int32_t;

// Appends the days of an enabled rule that lie in first..last (whole days). A yearly date
// that does not exist in a year (29 February of a common year) is skipped in that year.
void AppendHolidayDates(const THolidayRule& rule, TDateTime first, TDateTime last, std::vector<THolidayDay>& days);

// True for the names of the sections that hold holidays: those containing "Holiday".
bool IsHolidaySection(const std::string& section);
// The section for a new holiday: the highest "Holiday k" for k = 1 .. n + 1 (n holidays)
// that is not among the used names.
std::string NextHolidaySectionName(const std::vector<std::string>& usedNames);
