/*
 * Implements calendar arithmetic on the encoding in which the integer part counts days and the
 * fraction holds the time of day, even below zero. ToLinear and FromLinear map to and from a
 * monotonic scale, and every day, week, hour, minute and second step passes through it. Month and
 * year steps instead decode the civil date and encode it again, keeping the time of day. The other
 * helpers wrap the runtime's encode and decode functions. The week-mask test scans a month's days
 * and reports its working when a diagnostic listener is present.
 */
#include "Calendar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Diagnostics.h"
#include "rt/Format.h"
#include "rt/FormatDateTime.h"
#include "rt/StandardErrors.h"

long double ToLinear(TDateTime x) {
  // Example: -1.25 (29 December 1899, 06:00) has day -1 and fraction 0.25; adding the absolute
  // fraction gives -0.75, so times run forward on both sides of day 0.
  const long double day = std::trunc(static_cast<long double>(x));
  return day + std::fabs(x - day);
}

TDateTime FromLinear(long double linear) {
  // floor, not trunc, so -0.75 splits into day -1 and time 0.25, from which ComposeDateTime
  // rebuilds the encoded value.
  const long double day = std::floor(linear);
  return ComposeDateTime(static_cast<TDateTime>(day), static_cast<TDateTime>(linear - day));
}

namespace {

TDateTime AddUnits(TDateTime x, int32_t n, long double unitsPerDay) {
  // Converts to units, adds n and converts back: 1.5 days plus 3 hours is (36 + 3) / 24 = 1.625.
  return FromLinear((ToLinear(x) * unitsPerDay + n) / unitsPerDay);
}

// Months are counted in 64 bits so that twelve times any year count stays exact.
TDateTime AddMonthsExact(TDateTime x, int64_t n) {
  int year, month, day;
  if (!DecodeDate(x, year, month, day)) throw EConvertError(OutOfCalendarText);
  // n / 12 and n % 12 truncate toward zero, so the month can leave 1..12 and is brought back by
  // one year. Example: month 3 with n = -5 gives -2, which becomes month 10 of the year before.
  int64_t newYear = year + n / 12;
  int64_t newMonth = month + n % 12;
  if (newMonth < 1 || newMonth > 12) {
    const int s = n < 0 ? -1 : 1;
    newYear += s;
    newMonth -= 12 * s;
  }
  if (newYear < 1 || newYear > 9999) throw EConvertError(OutOfCalendarText);
  const int y = static_cast<int>(newYear), m = static_cast<int>(newMonth);
  // The day is clamped to the new month's length, and the time of day comes back from x.
  const TDateTime result = MakeDate(y, m, std::min(day, DaysInMonth(y, m)));
  return ComposeDateTime(result, x);
}

}  // namespace

// Read only through WeekMaskOfIndex, in the order of the week-mask lists.
const std::array<uint8_t, 10> WeekMaskTable = {127, 62, 65, 1, 2, 4, 8, 16, 32, 64};

TDateTime TruncToDate(TDateTime x) { return std::trunc(x); }

TDateTime FracToTime(TDateTime x) { return x - std::trunc(x); }

int YearPart(TDateTime x) {
  int y, m, d;
  DecodeDate(x, y, m, d);
  return y;
}

int MonthPart(TDateTime x) {
  int y, m, d;
  DecodeDate(x, y, m, d);
  return m;
}

int DayPart(TDateTime x) {
  int y, m, d;
  DecodeDate(x, y, m, d);
  return d;
}

TDateTime FirstDayOfYear(TDateTime x) { return MakeDate(YearPart(x), 1, 1); }

TDateTime FirstDayOfMonth(TDateTime x) {
  int y, m, d;
  DecodeDate(x, y, m, d);
  return MakeDate(y, m, 1);
}

TDateTime LastMomentOfMonth(TDateTime x) {
  int y, m, d;
  DecodeDate(x, y, m, d);
  // Ends on the last millisecond, so DayPart of it gives the month's length;
  // IsNthDayOfMonthByWeekMask relies on this.
  return ComposeDateTime(MakeDate(y, m, DaysInMonth(y, m)), MakeTime(23, 59, 59, 999));
}

// Example: 1 February is 31 days after 1 January, giving 32.
int DayNumberInYear(TDateTime x) { return static_cast<int>(TruncToDate(x) - FirstDayOfYear(x)) + 1; }

int32_t WholeDaysBetween(TDateTime a, TDateTime b) {
  // Measured on the linear scale and truncated, so moments 2.5 days apart count 2.
  return static_cast<int32_t>(std::trunc(std::fabs(ToLinear(a) - ToLinear(b))));
}

TDateTime AddMonths(TDateTime x, int32_t n) { return AddMonthsExact(x, n); }

TDateTime AddYears(TDateTime x, int32_t n) { return AddMonthsExact(x, int64_t{12} * n); }

// The week count is widened to 64 bits before multiplying by 7, so the product cannot overflow
// int32.
TDateTime AddWeeks(TDateTime x, int32_t n) { return FromLinear(ToLinear(x) + int64_t{7} * n); }

TDateTime AddDays(TDateTime x, int32_t n) { return FromLinear(ToLinear(x) + n); }

TDateTime AddHours(TDateTime x, int32_t n) { return AddUnits(x, n, 24); }

TDateTime AddMinutes(TDateTime x, int32_t n) { return AddUnits(x, n, 1440); }

TDateTime AddSeconds(TDateTime x, int32_t n) { return AddUnits(x, n, 86400); }

TDateTime MakeDate(int year, int month, int day) { return EncodeDate(year, month, day); }

bool TryMakeDate(int year, int month, int day, TDateTime& result) { return TryEncodeDate(year, month, day, result); }

TDateTime MakeTime(int hour, int minute, int second, int millisecond) {
  return EncodeTime(hour, minute, second, millisecond);
}

void SplitTime(TDateTime x, int& hour, int& minute, int& second, int& millisecond) {
  DecodeTime(x, hour, minute, second, millisecond);
}

int WeekdayNumber(TDateTime x) { return DayOfWeek(x); }

TDateTime CurrentDateTime() { return Now(); }

TDateTime CurrentDate() { return Date(); }

// Weekday 1 tests bit 0 and weekday 7 tests bit 6.
bool WeekMaskHasDay(uint8_t mask, int weekday) { return (mask >> (weekday - 1)) & 1; }

uint8_t WeekMaskOfIndex(int index) {
  if (index < 0 || index >= static_cast<int>(WeekMaskTable.size())) throw ERangeError("Range check error");
  return WeekMaskTable[index];
}

bool IsNthDayOfMonthByWeekMask(int iInstance, uint8_t iWeekMask, TDateTime dtDate) {
  const TDateTime first = FirstDayOfMonth(dtDate);
  // Slot 0 is unused. Slots 1 to 31 are filled from the weekday of first + i - 1, but only slots
  // up to the month's length are read below.
  int flags[32] = {};
  for (int i = 1; i <= 31; ++i) flags[i] = WeekMaskHasDay(iWeekMask, WeekdayNumber(first + i - 1)) ? 1 : 0;
  const int count = DayPart(LastMomentOfMonth(dtDate));
  int number;
  // For the last instance, the scan walks back from the month's end to the last day in the mask,
  // stopping at day 1. Otherwise it counts mask days from the 1st until the instance is reached. A
  // month with too few such days stops at its last day, which then matches only if that day is in
  // the mask.
  if (iInstance == 5) {
    for (number = count; number > 1 && flags[number] == 0; --number) {
    }
  } else {
    int running = 0;
    for (number = 1; number <= count; ++number) {
      running += flags[number];
      if (running >= iInstance) break;
    }
    if (number > count) number = count;
  }
  // Example: a Monday-only mask, instance 2, in a month starting on a Wednesday. The Mondays are
  // the 6th and 13th, so only the 13th is true.
  const bool result = flags[number] == 1 && number == DayPart(dtDate);
  // The diagnostic text is built only when a sender is listening.
  if (HasDiagnosticSender()) {
    std::string flagLines;
    for (int i = 1; i <= 31; ++i) flagLines += std::to_string(i) + ": " + std::to_string(flags[i]) + "\r\n";
    SendDiagnostic("CommUnit",
                   Format("IsNthDayOfMonthByWeekMask: %s: %s \r\n%s: %s \r\n%s: %s \r\n%s: %s \r\n%s: %s \r\n%s: %s \r\n",
                          {"Result", result ? "True" : "False", "iDay", std::to_string(number), "iInstance",
                           std::to_string(iInstance), "iWeekMask", std::to_string(iWeekMask), "dtDate",
                           DateToStr(dtDate), "arriWeekMask", flagLines}));
  }
  return result;
}
