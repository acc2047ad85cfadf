#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "rt/DateTime.h"

// Colours of the calculators' reports as platform colour values ($BBGGRR).
constexpr uint32_t ReportConversionsColor = 0x27004F;
constexpr uint32_t ReportWeekdayColor = 0xFF0000;
constexpr uint32_t ReportMonthColor = 0x800080;
constexpr uint32_t ReportCountLastBlockColor = 0x808000;

constexpr int64_t MillisecondsPerDay = 86400000;

// x rounded to the millisecond on the linear time scale; EConvertError outside 1 January
// 0001 .. 31 December 9999.
TDateTime CalendarMoment(TDateTime x);

// The span between two moments in either order, measured on the linear time scale with its
// length rounded to the millisecond once, so that every figure drawn from it agrees: a span
// a hair under a whole day reads as that whole day.
class TDuration {
 public:
  // EConvertError when a moment lies outside 1 January 0001 .. 31 December 9999.
  TDuration(TDateTime p, TDateTime q);

  // The earlier and the later moment as values (rounded to the millisecond).
  TDateTime Start() const;
  TDateTime End() const;
  // Linear day numbers (0 = 30 December 1899) of the two moments' dates.
  int32_t StartDay() const;
  int32_t EndDay() const;
  int64_t Milliseconds() const { return milliseconds_; }
  long double LengthInDays() const;
  // Whole days; ERangeError beyond 32 bits.
  int32_t Days() const;
  // Hours, minutes and seconds beyond the whole days (milliseconds dropped).
  void SplitRest(int& hours, int& minutes, int& seconds) const;

 private:
  int64_t startMs_;
  int64_t milliseconds_;
};

// What a span touches: each weekday (Sunday first) of the dates from the start's up to, not
// including, the end's; each calendar month from the start's to the end's; and the days 28,
// 29, 30 and 31 from the start's date to the end's, both included. Counters raise
// EIntOverflow rather than wrap.
struct TCalendarCounts {
  std::array<int32_t, 7> Weekdays{};
  int32_t WeekdayTotal = 0;
  int32_t WeekendTotal = 0;
  std::array<int32_t, 12> Months{};
  int32_t LeapFebruaries = 0;
  // Day 28th .. Day 31th.
  std::array<int32_t, 4> MonthEnds{};
};

TCalendarCounts CountCalendar(const TDuration& span);

// A moment as the reports show it: the date in dateFormat, then " " and the time of day in
// timeFormat when withTime is set. Names of days and months come from the current format
// settings.
std::string FormatReportTime(bool withTime, TDateTime x, const std::string& dateFormat, const std::string& timeFormat);

// The five blocks of the duration report of p and q under the formula line: the moments and
// the duration, the conversions, the weekdays, the weekday and weekend totals, the months
// with the month ends and the closing line. Raises what the span, its counters or the
// formatting raise.
std::array<std::string, 5> DurationReportBlocks(const std::string& formula, TDateTime p, TDateTime q,
                                                const std::string& dateFormat, const std::string& timeFormat);
