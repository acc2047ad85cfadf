/*
 * Moves a moment either by one unit from the Basic page or by the Compare page's set of amounts.
 * It also splits the span between two moments into days and smaller units. All arithmetic goes
 * through Calendar.h, so months and years clamp the day while the other units work on the linear
 * scale.
 */
#include "BasicCompareCalculator.h"


#include "Calendar.h"
#include "DurationReport.h"
#include "rt/CheckedArithmetic.h"

TDateTime AddBasicDelta(TDateTime start, int unitIndex, int32_t amount) {
  switch (static_cast<TBasicUnit>(unitIndex)) {
    case TBasicUnit::Year: return AddYears(start, amount);
    case TBasicUnit::Month: return AddMonths(start, amount);
    case TBasicUnit::Week: return AddWeeks(start, amount);
    case TBasicUnit::Day: return AddDays(start, amount);
    case TBasicUnit::Hour: return AddHours(start, amount);
    case TBasicUnit::Minute: return AddMinutes(start, amount);
    case TBasicUnit::Second: return AddSeconds(start, amount);
  }
  return start;
}

TDateTime ApplyAdvancedDelta(TDateTime start, const TAdvancedDelta& delta, int sign) {
  TDateTime x = AddYears(start, CheckedMultiply(sign, delta.Years));
  x = AddMonths(x, CheckedMultiply(sign, delta.Months));
  x = AddWeeks(x, CheckedMultiply(sign, delta.Weeks));
  x = AddDays(x, CheckedMultiply(sign, delta.Days));
  x = AddHours(x, CheckedMultiply(sign, delta.Hours));
  x = AddMinutes(x, CheckedMultiply(sign, delta.Minutes));
  // Only the final value is rounded by CalendarMoment, so the intermediate steps keep full
  // precision.
  return CalendarMoment(AddSeconds(x, CheckedMultiply(sign, delta.Seconds)));
}

TAdvancedDelta CompareDelta(TDateTime p, TDateTime q) {
  // Whole days go to Days and the rest to hours, minutes and seconds. Years, months and weeks stay
  // zero, so adding the result back never clamps a month.
  const TDuration span(p, q);
  TAdvancedDelta delta;
  delta.Days = span.Days();
  span.SplitRest(delta.Hours, delta.Minutes, delta.Seconds);
  return delta;
}
