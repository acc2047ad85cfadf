#pragma once
#include <array>
#include <cstdint>

#include "rt/DateTime.h"

// Calendar operations of the calculators on date-time values (rt/DateTime.h): days since
// 30 December 1899 with the time of day in the fraction, carried away from zero before
// that day. Operations that move a value by a duration work on a linear time scale and
// convert back to that encoding, so they are right on both sides of day 0.

// Days since 30 December 1899 as one increasing scale (-0.75 is 29 December 1899, 06:00),
// in extended precision, and back to the value encoding.
long double ToLinear(TDateTime x);
TDateTime FromLinear(long double linear);

TDateTime TruncToDate(TDateTime x);
// x minus its integer part; keeps x's sign.
TDateTime FracToTime(TDateTime x);

// Civil date fields of x; 0 for a value outside 1 January 0001 .. 31 December 9999.
int YearPart(TDateTime x);
int MonthPart(TDateTime x);
int DayPart(TDateTime x);

TDateTime FirstDayOfYear(TDateTime x);
TDateTime FirstDayOfMonth(TDateTime x);
// The last day of x's month at 23:59:59.999.
TDateTime LastMomentOfMonth(TDateTime x);
// 1 for 1 January.
int DayNumberInYear(TDateTime x);
// Whole days between a and b in either order.
int32_t WholeDaysBetween(TDateTime a, TDateTime b);

// Months and years keep the time of day and clamp the day to the resulting month's length
// (31 January + 1 month = 28 or 29 February); a year outside 1..9999 raises EConvertError.
TDateTime AddMonths(TDateTime x, int32_t n);
TDateTime AddYears(TDateTime x, int32_t n);
// These never fail; a result outside the calendar fails when it is later decoded or
// formatted.
TDateTime AddWeeks(TDateTime x, int32_t n);
TDateTime AddDays(TDateTime x, int32_t n);
TDateTime AddHours(TDateTime x, int32_t n);
TDateTime AddMinutes(TDateTime x, int32_t n);
TDateTime AddSeconds(TDateTime x, int32_t n);

// EConvertError for a field out of range.
TDateTime MakeDate(int year, int month, int day);
bool TryMakeDate(int year, int month, int day, TDateTime& result);
TDateTime MakeTime(int hour, int minute, int second, int millisecond);
// The time of day rounded to the nearest millisecond.
void SplitTime(TDateTime x, int& hour, int& minute, int& second, int& millisecond);
// 1 = Sunday ... 7 = Saturday.
int WeekdayNumber(TDateTime x);

TDateTime CurrentDateTime();
TDateTime CurrentDate();

// Week masks: bit (weekday number - 1) set for each weekday in the mask. The table maps
// the choices of every week-mask list (Day, Weekday, Weekend day, Sunday ... Saturday).
extern const std::array<uint8_t, 10> WeekMaskTable;
bool WeekMaskHasDay(uint8_t mask, int weekday);
// WeekMaskTable[index]; ERangeError for an index outside 0..9.
uint8_t WeekMaskOfIndex(int index);

// True when dtDate is the iInstance-th day (1 to 4; 5 = the last) of its month whose
// weekday lies in iWeekMask. Every call sends its working as a diagnostic (sender
// "CommUnit") through the diagnostics channel (Diagnostics.h).
bool IsNthDayOfMonthByWeekMask(int iInstance, uint8_t iWeekMask, TDateTime dtDate);
