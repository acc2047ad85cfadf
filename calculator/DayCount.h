#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HolidayRule.h"
#include "rt/DateTime.h"

// What the Count page asks for: the range's end points to count, the weekdays to skip
// (index 0 = Sunday .. 6 = Saturday) and, when holidays are skipped, the holiday rules.
struct TDayCountOptions {
  bool includeStart = false;
  bool includeEnd = false;
  std::array<bool, 7> skipWeekday{};
  bool skipHolidays = false;
  std::vector<THolidayRule> holidays;
};

// The counts of one range. Weekday arrays run Sunday .. Saturday.
struct TDayCount {
  TDateTime first = 0, last = 0;      // the range after ordering and leaving out end points
  std::array<int32_t, 7> weekdays{};  // days of each weekday in the range
  std::array<int32_t, 7> skipped{};   // days skipped for their weekday (holidays not included)
  // The enabled holidays' dates in the range, in rule order, and then sorted without
  // duplicates; as whole days (THolidayDay): about 500,000 of them over 0001-9999.
  std::vector<THolidayDay> holidaysFound;
  std::vector<THolidayDay> holidays;
  int32_t days = 0;                   // days in the range

  int32_t WeekdayTotal() const;       // Monday .. Friday
  int32_t WeekendTotal() const;       // Sunday and Saturday
  int32_t SkippedTotal() const;       // skipped for their weekday
  int32_t HolidayTotal() const;
  int32_t DaysLeft() const;           // days - skipped - holidays
};

// Counts startIn..endIn (whole days, in either order). Raises EIntOverflow, ERangeError or
// EConvertError (an end point outside 1 January 0001 .. 31 December 9999, even one that
// is left out).
TDayCount CountDays(TDateTime startIn, TDateTime endIn, const TDayCountOptions& options);

// The largest count a search can find: the days from 1 January 0001 to 31 December 9999.
// Its first span is the count itself, and both end points of every span must be dates of
// the calendar.
constexpr int32_t MaxDaysToCount = 3652058;

// The searched span v and whether it was found.
struct TDaySearchResult {
  int32_t span = 0;
  bool found = false;
};

// Looks for the span v for which count(start, start + v) (forward) or
// count(end - v, end) (backward) gives `target` days; count reports a failed step as 0.
// A target of 0 is found at once with v = 0 after one count of the single date; a search
// that keeps counting 0 days gives up after its eleventh step. A target outside
// 0..MaxDaysToCount raises EConvertError.
TDaySearchResult SearchDaysToCount(bool forward, TDateTime start, TDateTime end, int32_t target,
                                   const std::function<int32_t(TDateTime, TDateTime)>& count);
