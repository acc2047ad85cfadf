/*
 * Converts between civil dates and times and the double day count, going through a day number
 * counted from 1 January 0001. DayNumber counts forward through the month table. DecodeDate splits
 * the day number into 400-, 100-, 4- and 1-year cycles. The time of day is the fraction of
 * 86400000 ms.
 */
#include "rt/DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "rt/StandardErrors.h"

namespace {

// Row 0 is a common year, row 1 a leap year; each row is indexed by month minus one.
const int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                               {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Days from 1 January 0001 (day 1) to the given civil date.
int32_t DayNumber(int year, int month, int day) {
  const int leap = IsLeapYear(year) ? 1 : 0;
  for (int m = 1; m < month; ++m) day += kMonthDays[leap][m - 1];
  const int32_t y = year - 1;
  // For 30 December 1899, y = 1898 gives 692770 + 474 - 18 + 4 = 693230, plus 364 days = 693594,
  // which TryEncodeDate maps to 0.
  return y * 365 + y / 4 - y / 100 + y / 400 + day;
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) { return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1]; }

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  result = DayNumber(year, month, day) - DateDelta;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result;
  if (!TryEncodeDate(year, month, day, result)) throw EConvertError("Invalid argument to date encode");
  return result;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999)
    return false;
  result = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  TDateTime result;
  if (!TryEncodeTime(hour, minute, second, millisecond, result))
    throw EConvertError("Invalid argument to time encode");
  return result;
}

bool DecodeDate(TDateTime value, int& year, int& month, int& day) {
  year = month = day = 0;
  const double whole = std::trunc(value);
  // A NaN value also fails this test.
  if (!(whole + DateDelta >= 1 && whole + DateDelta <= DayNumber(9999, 12, 31))) return false;
  int32_t n = static_cast<int32_t>(whole) + DateDelta - 1;  // days since 1 January 0001
  const int32_t cycles400 = n / 146097;
  n %= 146097;
  int32_t cycles100 = n / 36524;
  // The last day of a 400-year cycle yields 4 centuries; clamping keeps it as the leap day at the
  // end of the fourth century.
  if (cycles100 == 4) cycles100 = 3;
  n -= cycles100 * 36524;
  const int32_t cycles4 = n / 1461;
  n %= 1461;
  int32_t years = n / 365;
  // Likewise day 1460 of a 4-year cycle is the leap day of the fourth year, not the start of a
  // fifth.
  if (years == 4) years = 3;
  n -= years * 365;
  // For value 0, n = 693593 splits into 4, 2, 24 and 2 cycles with 363 left, so the year is 1899,
  // and the month loop below stops at December with day 30.
  year = cycles400 * 400 + cycles100 * 100 + cycles4 * 4 + years + 1;
  const int leap = IsLeapYear(year) ? 1 : 0;
  month = 1;
  while (n >= kMonthDays[leap][month - 1]) n -= kMonthDays[leap][month++ - 1];
  day = n + 1;
  return true;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
  const double fraction = std::fabs(value - std::trunc(value));
  int64_t ms = std::llround(fraction * MSecsPerDay);
  // A fraction just below 1 can round to a full day; it is held at 23:59:59.999 rather than
  // wrapping to 24:00.
  if (ms >= 86400000) ms = 86399999;
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  millisecond = static_cast<int>(ms % 1000);
}

int DayOfWeek(TDateTime value) {
  const int32_t dayNumber = static_cast<int32_t>(std::trunc(value)) + DateDelta;
  // Value 0 is day number 693594, and 693594 % 7 = 6 gives 7 (Saturday); the added 7 keeps
  // negative day numbers in 0..6.
  return ((dayNumber % 7) + 7) % 7 + 1;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  const double day = std::trunc(date);
  const double fraction = std::fabs(time - std::trunc(time));
  return day < 0 ? day - fraction : day + fraction;
}

TDateTime Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  // tm_year counts from 1900 and tm_mon from 0, hence the adjustments; the milliseconds come from
  // the same clock reading as the seconds.
  return ComposeDateTime(EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, ms));
}

TDateTime Date() { return std::trunc(Now()); }
