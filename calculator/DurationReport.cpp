/*
 * Measures a span between two moments in whole milliseconds and draws every report figure from
 * that one value. TDuration rounds the earlier moment and the length separately, then checks both
 * ends against the calendar. CountCalendar counts weekdays from linear day numbers and months from
 * the decoded dates. It derives the month ends from the month counts and then corrects them at
 * both edges of the span. DurationReportBlocks formats the results into five strings. Counters go
 * through CheckedAdd and CheckedSubtract, so a count too large raises instead of wrapping.
 */
#include "DurationReport.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Calendar.h"
#include "rt/CheckedArithmetic.h"
#include "rt/Format.h"
#include "rt/FormatDateTime.h"
#include "rt/StandardErrors.h"

namespace {

// Rounds toward negative infinity, where C++ division truncates toward zero. For example,
// FloorDiv(-1, 86400000) = 0 - 1 = -1, which puts a moment just before day 0 on the day before.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

// For example, 0.5 days gives 43200000 ms.
long double RoundedMilliseconds(long double days) { return std::round(days * MillisecondsPerDay); }

// Whole milliseconds on the linear scale of a moment that must lie in the calendar.
int64_t CalendarMilliseconds(long double ms) {
  // The bounds are computed once: the first millisecond of 1 January 0001 and the first
  // millisecond after 31 December 9999, so the range is half-open. The negated test also rejects
  // NaN, because every comparison with NaN is false.
  static const long double first = EncodeDate(1, 1, 1) * MillisecondsPerDay,
                           end = (EncodeDate(9999, 12, 31) + 1) * MillisecondsPerDay;
  if (!(ms >= first && ms < end))
    throw EConvertError(OutOfCalendarText);
  return static_cast<int64_t>(ms);
}

TDateTime FromMilliseconds(int64_t ms) { return FromLinear(static_cast<long double>(ms) / MillisecondsPerDay); }

void Gain(int32_t& counter, int32_t amount = 1) { counter = CheckedAdd(counter, amount); }

// Leap years from year 1 up to `year` under the Gregorian rule. For example, 2024 gives 506 - 20 +
// 5 = 491.
int32_t LeapYearsUpTo(int32_t year) { return year / 4 - year / 100 + year / 400; }

// The month-end counter (Day 28th .. Day 31th) of a day of the month, or none.
void LoseMonthEnd(TCalendarCounts& counts, int day) {
  // Day 28 maps to index 0 and day 31 to index 3. Days below 28 are not month ends and change
  // nothing.
  if (day >= 28 && day <= 31) counts.MonthEnds[day - 28] = CheckedSubtract(counts.MonthEnds[day - 28], 1);
}

// Counts the dates startDay .. endDay - 1. Each full week adds one to every weekday, and only the
// leftover dates are visited one by one. For example, 10 dates give 1 each, and then the last 3
// dates add one more to their weekdays. WeekdayNumber is 1 for Sunday, so index 0 is Sunday.
void CountWeekdays(TCalendarCounts& counts, int32_t startDay, int32_t endDay) {
  const int32_t dates = endDay - startDay;
  counts.Weekdays.fill(dates / 7);
  for (int32_t day = startDay + dates / 7 * 7; day < endDay; ++day) Gain(counts.Weekdays[WeekdayNumber(day) - 1]);
  const auto& w = counts.Weekdays;
  counts.WeekdayTotal = CheckedAdd(CheckedAdd(CheckedAdd(CheckedAdd(w[1], w[2]), w[3]), w[4]), w[5]);
  counts.WeekendTotal = CheckedAdd(w[0], w[6]);
}

// Each year strictly between the two years adds one of every month, and then the partial first and
// last years are added. For example, March 2020 .. February 2022 gives 1 from 2021, then
// March..December of 2020 and January..February of 2022 each gain one, so every month reads 2 (24
// months).
void CountMonths(TCalendarCounts& counts, int startYear, int startMonth, int endYear, int endMonth) {
  counts.Months.fill(std::max(0, endYear - startYear - 1));
  if (startYear == endYear) {
    for (int m = startMonth; m <= endMonth; ++m) Gain(counts.Months[m - 1]);
  } else {
    for (int m = startMonth; m <= 12; ++m) Gain(counts.Months[m - 1]);
    for (int m = 1; m <= endMonth; ++m) Gain(counts.Months[m - 1]);
  }
  // A year's February counts only if it lies in the span. The start year is dropped when the span
  // starts after February, and the end year when it ends in January. For example, March 2020 ..
  // February 2024 gives firstYear 2021 and lastYear 2024, so 491 - 490 = 1.
  const int firstYear = startYear + (startMonth > 2 ? 1 : 0), lastYear = endYear - (endMonth < 2 ? 1 : 0);
  counts.LeapFebruaries = firstYear > lastYear ? 0 : LeapYearsUpTo(lastYear) - LeapYearsUpTo(firstYear - 1);
}

// Every touched month has a 28th. 31-day months add a 29th, 30th and 31st. 30-day months add a
// 29th and 30th. February adds a 29th only in leap years. So day30 sums the 30- and 31-day months,
// and Day 28th is day30 plus the Februaries.
void CountMonthEnds(TCalendarCounts& counts) {
  const auto& m = counts.Months;
  int32_t day31 = 0;
  for (int month : {1, 3, 5, 7, 8, 10, 12}) Gain(day31, m[month - 1]);
  int32_t day30 = day31;
  for (int month : {4, 6, 9, 11}) Gain(day30, m[month - 1]);
  counts.MonthEnds = {CheckedAdd(m[1], day30), CheckedAdd(day30, counts.LeapFebruaries), day30, day31};
}

}  // namespace

// The moment is rounded to the millisecond, checked against the calendar and converted back.
TDateTime CalendarMoment(TDateTime x) { return FromMilliseconds(CalendarMilliseconds(RoundedMilliseconds(ToLinear(x)))); }

// The length is rounded on its own rather than as a difference of two rounded ends, so a span a
// hair under a day reads as that day wherever it starts. The end is checked as rounded start plus
// rounded length.
TDuration::TDuration(TDateTime p, TDateTime q) {
  long double first = ToLinear(p), second = ToLinear(q);
  if (second < first) std::swap(first, second);
  startMs_ = CalendarMilliseconds(RoundedMilliseconds(first));
  milliseconds_ = CalendarMilliseconds(startMs_ + RoundedMilliseconds(second - first)) - startMs_;
}

TDateTime TDuration::Start() const { return FromMilliseconds(startMs_); }
TDateTime TDuration::End() const { return FromMilliseconds(startMs_ + milliseconds_); }
// FloorDiv is used so a negative millisecond count lands on its own earlier day.
int32_t TDuration::StartDay() const { return static_cast<int32_t>(FloorDiv(startMs_, MillisecondsPerDay)); }
int32_t TDuration::EndDay() const {
  return static_cast<int32_t>(FloorDiv(startMs_ + milliseconds_, MillisecondsPerDay));
}
long double TDuration::LengthInDays() const { return static_cast<long double>(milliseconds_) / MillisecondsPerDay; }

int32_t TDuration::Days() const {
  // milliseconds_ is never negative because the ends are ordered in the constructor, so this
  // division drops only the part below a day.
  return static_cast<int32_t>(RangeChecked(milliseconds_ / MillisecondsPerDay, INT32_MIN, INT32_MAX));
}

void TDuration::SplitRest(int& hours, int& minutes, int& seconds) const {
  // The remainder is below one day, so hours run 0..23.
  const int64_t rest = milliseconds_ % MillisecondsPerDay;
  hours = static_cast<int>(rest / 3600000);
  minutes = static_cast<int>(rest / 60000 % 60);
  seconds = static_cast<int>(rest / 1000 % 60);
}

TCalendarCounts CountCalendar(const TDuration& span) {
  TCalendarCounts counts;
  CountWeekdays(counts, span.StartDay(), span.EndDay());
  int startYear, startMonth, startDate, endYear, endMonth, endDate;
  DecodeDate(span.StartDay(), startYear, startMonth, startDate);
  DecodeDate(span.EndDay(), endYear, endMonth, endDate);
  CountMonths(counts, startYear, startMonth, endYear, endMonth);
  CountMonthEnds(counts);
  // The start month is counted whole, so its month-end days before the start date are taken off.
  // For example, a start on the 30th removes the 28th and 29th.
  for (int day = 28; day < startDate; ++day) LoseMonthEnd(counts, day);
  // Month-end days after the end date are taken off up to the month's length. Days the month lacks
  // were never counted; for example, an end on 29 April removes only the 30th.
  for (int day = std::max(28, endDate + 1); day <= DaysInMonth(endYear, endMonth); ++day) LoseMonthEnd(counts, day);
  return counts;
}

std::string FormatReportTime(bool withTime, TDateTime x, const std::string& dateFormat, const std::string& timeFormat) {
  std::string text = FormatDateTime(dateFormat, x);
  if (withTime) text += " " + FormatDateTime(timeFormat, x);
  return text;
}

// Months are taken as 30.4375 days (365.25 / 12) and years as 365.25 days.
std::array<std::string, 5> DurationReportBlocks(const std::string& formula, TDateTime p, TDateTime q,
                                                const std::string& dateFormat, const std::string& timeFormat) {
  const TDuration span(p, q);
  const TCalendarCounts counts = CountCalendar(span);
  int hours, minutes, seconds;
  span.SplitRest(hours, minutes, seconds);
  const long double ms = static_cast<long double>(span.Milliseconds()), days = span.LengthInDays();
  const auto& w = counts.Weekdays;
  const auto& m = counts.Months;
  const auto& ends = counts.MonthEnds;
  return {
      Format("Formula: %s\r\nStart Time: [%s] \r\nEnd Time:   [%s] \r\nThe duration(delta) is [%2.0n] days, [%d] "
             "hours, [%d] minutes and [%d] seconds.\r\nDelta(the difference between Start Time & End Time) can also "
             "be converted to one of these time units: ",
             {formula, FormatReportTime(true, span.Start(), dateFormat, timeFormat),
              FormatReportTime(true, span.End(), dateFormat, timeFormat), span.Days(), hours, minutes, seconds}),
      Format("Seconds: %2.0n, Minutes: %2.2n, Hours: %2.2n, Days: %2.2n, Weeks: %2.2n, Months: %2.2n, Years: "
             "%2.2n  \r\n",
             {ms / 1000, ms / 60000, ms / 3600000, days, days / 7, days / 30.4375L, days / 365.25L}),
      Format("Sunday: %d, Monday: %d, Tuesday: %d, Wednesday: %d, Thursday: %d, Friday: %d, Saturday: %d ",
             {w[0], w[1], w[2], w[3], w[4], w[5], w[6]}),
      Format("Weekday: %d, Weekend day: %d \r\n", {counts.WeekdayTotal, counts.WeekendTotal}),
      Format("Jan: %d, Feb: %d, Mar: %d, Apr: %d, May: %d, Jun: %d, Jul: %d, Aug: %d, Sep: %d, Oct: %d, Nov: %d, "
             "Dec: %d\r\nDay 28th: %d, Day 29th: %d, Day 30th: %d, Day 31th: %d\r\n",
             {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], ends[0], ends[1], ends[2],
              ends[3]}) +
          std::string(65, '-'),
  };
}
