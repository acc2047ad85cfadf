#pragma once
#include <cstdint>

#include "rt/DateTime.h"

// Units of the Basic page's unit list, in its order.
enum class TBasicUnit { Year, Month, Week, Day, Hour, Minute, Second };

// start moved by amount units; a unit index outside the list (no selection) leaves start.
TDateTime AddBasicDelta(TDateTime start, int unitIndex, int32_t amount);

// The Compare page's combination of amounts.
struct TAdvancedDelta {
  int32_t Years = 0, Months = 0, Weeks = 0, Days = 0, Hours = 0, Minutes = 0, Seconds = 0;
};

// start moved by sign (+1 or -1) times each amount, years first and seconds last, so that
// 31 January + 1 month + 1 day is 1 March in a leap year. The sign change raises
// EIntOverflow for the most negative amount. The result is rounded to the millisecond; one
// outside the calendar raises EConvertError.
TDateTime ApplyAdvancedDelta(TDateTime start, const TAdvancedDelta& delta, int sign);

// The days, hours, minutes and seconds from the earlier to the later of two moments, which
// ApplyAdvancedDelta(+1) adds back to the earlier (to the millisecond dropped).
TAdvancedDelta CompareDelta(TDateTime p, TDateTime q);
