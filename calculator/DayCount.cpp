/*
 * Counts the days of a date range by weekday, subtracts skipped weekdays and holidays, and
 * searches for the span that reaches a wanted count. CountDays orders the ends, fills the
 * per-weekday counts, copies the counts of skipped weekdays, then collects holidays. Each holiday
 * on a skipped weekday gives one skipped day back. All totals use checked arithmetic.
 * SearchDaysToCount calls a supplied counter repeatedly, widening the span by the shortfall each
 * time.
 */
#include "DayCount.h"

#include <algorithm>
#include <bit>

#include "Calendar.h"
#include "rt/CheckedArithmetic.h"
#include "rt/StandardErrors.h"

// Indices 1 to 5 are Monday to Friday, and 0 and 6 the weekend, because CountWeekdays stores
// weekday number n at (n + 6) % 7.
int32_t TDayCount::WeekdayTotal() const {
  int32_t total = 0;
  for (int i = 1; i <= 5; ++i) total = CheckedAdd(total, weekdays[i]);
  return total;
}

int32_t TDayCount::WeekendTotal() const { return CheckedAdd(weekdays[0], weekdays[6]); }

int32_t TDayCount::SkippedTotal() const {
  int32_t total = 0;
  for (int32_t n : skipped) total = CheckedAdd(total, n);
  return total;
}

int32_t TDayCount::HolidayTotal() const { return static_cast<int32_t>(holidays.size()); }

// CollectHolidays removes holidays from the skipped counts, so subtracting both counts no day
// twice.
int32_t TDayCount::DaysLeft() const { return CheckedSubtract(CheckedSubtract(days, SkippedTotal()), HolidayTotal()); }

namespace {

void CheckInCalendar(TDateTime x) {
  if (YearPart(x) == 0) throw EConvertError(OutOfCalendarText);
}

// Whole weeks give every weekday the same count; the days left over run from the first
// date's weekday to the last date's.
void CountWeekdays(TDayCount& count) {
  // Example: 10 days from a Wednesday (4) to the next Friday (6). Each weekday gets 1, and the 3
  // days left over add 1 at indices 3, 4 and 5.
  const int32_t days = CheckedAdd(WholeDaysBetween(count.last, count.first), 1);
  count.weekdays.fill(days / 7);
  if (days % 7 == 0) return;
  const int d1 = WeekdayNumber(count.first);
  int d2 = WeekdayNumber(count.last);
  // When the last weekday comes earlier in the week, the run wraps past Saturday into the next
  // week.
  if (d2 < d1) d2 += 7;
  for (int i = d1; i <= d2; ++i) count.weekdays[(i + 6) % 7] = CheckedAdd(count.weekdays[(i + 6) % 7], 1);
}

// Every day lies in first..last: one bit per day of the range sorts them and drops the
// duplicates in one pass (a range of 0001-9999 holds about 500,000 of them).
void CollectHolidays(TDayCount& count, const TDayCountOptions& options) {
  const int32_t years = YearPart(count.last) - YearPart(count.first) + 1;
  // The reserve assumes one date per rule and year.
  count.holidaysFound.reserve(options.holidays.size() * static_cast<size_t>(years));
  for (const THolidayRule& rule : options.holidays) AppendHolidayDates(rule, count.first, count.last, count.holidaysFound);
  const auto first = static_cast<THolidayDay>(count.first);
  const int32_t days = WholeDaysBetween(count.last, count.first) + 1;
  // days / 32 + 1 words hold a bit for every offset from 0 to days - 1.
  std::vector<uint32_t> marked(static_cast<size_t>(days / 32 + 1));
  for (THolidayDay d : count.holidaysFound) marked[(d - first) / 32] |= uint32_t{1} << ((d - first) % 32);
  // A holiday on a skipped weekday is counted once, as a holiday.
  const int32_t firstWeekday = WeekdayNumber(count.first) - 1;
  count.holidays.reserve(count.holidaysFound.size());
  for (int32_t word = 0; word < static_cast<int32_t>(marked.size()); ++word) {
    // bits &= bits - 1 clears the lowest set bit, so each marked day is visited once, in ascending
    // order.
    for (uint32_t bits = marked[word]; bits; bits &= bits - 1) {
      const int32_t day = word * 32 + std::countr_zero(bits);
      count.holidays.push_back(first + day);
      // firstWeekday is 0 for Sunday, matching the index of the weekday arrays.
      const int32_t index = (firstWeekday + day) % 7;
      if (options.skipWeekday[index]) count.skipped[index] = CheckedSubtract(count.skipped[index], 1);
    }
  }
}

}  // namespace

TDayCount CountDays(TDateTime startIn, TDateTime endIn, const TDayCountOptions& options) {
  CheckInCalendar(startIn);
  CheckInCalendar(endIn);
  TDayCount count;
  count.first = TruncToDate(std::min(startIn, endIn));
  count.last = TruncToDate(std::max(startIn, endIn));
  // Excluding an end moves it in by a day. A one-day range with both ends excluded becomes empty
  // and is returned before any counting.
  if (!options.includeStart) count.first = AddDays(count.first, 1);
  if (!options.includeEnd) count.last = AddDays(count.last, -1);
  if (count.first > count.last) return count;
  CountWeekdays(count);
  for (int i = 0; i < 7; ++i)
    if (options.skipWeekday[i]) count.skipped[i] = count.weekdays[i];
  if (options.skipHolidays) CollectHolidays(count, options);
  count.days = CheckedAdd(WholeDaysBetween(count.last, count.first), 1);
  return count;
}

TDaySearchResult SearchDaysToCount(bool forward, TDateTime start, TDateTime end, int32_t target,
                                   const std::function<int32_t(TDateTime, TDateTime)>& count) {
  if (target < 0 || target > MaxDaysToCount)
    throw EConvertError("The days to count must be from 0 to " + std::to_string(MaxDaysToCount));
  TDaySearchResult result{target, false};
  // The span starts at the target and grows by the shortfall each round. Example: if 10 calendar
  // days hold 8 counted days toward a target of 10, the next try spans 12.
  for (int steps = 1;; ++steps) {
    if (forward)
      end = AddDays(start, result.span);
    else
      start = AddDays(end, CheckedNegate(result.span));
    const int32_t got = count(start, end);
    // A target of 0 returns after the first try, whatever was counted.
    if (got == target || target == 0) {
      result.found = true;
      return result;
    }
    // If the count is still 0 after more than 10 tries, for example when every day is skipped, the
    // result is returned with found false.
    if (got == 0 && steps > 10) return result;
    result.span = CheckedAdd(result.span, CheckedSubtract(target, got));
  }
}
