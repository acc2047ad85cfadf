/*
 * Converts between TDateTime and SYSTEMTIME. The try form decodes the date and time into a zeroed
 * record and fails when the date cannot be decoded; the throwing forms raise EConvertError.
 */
#include "rt/SystemTime.h"

#include "rt/StandardErrors.h"

bool TryDateTimeToSystemTime(TDateTime value, SYSTEMTIME& time) {
  int year, month, day, hour, minute, second, millisecond;
  if (!DecodeDate(value, year, month, day)) return false;
  DecodeTime(value, hour, minute, second, millisecond);
  time = SYSTEMTIME{};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  // wDayOfWeek counts from 0, so DayOfWeek's value is shifted down by one.
  time.wDayOfWeek = static_cast<WORD>(DayOfWeek(value) - 1);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  time.wMilliseconds = static_cast<WORD>(millisecond);
  return true;
}

SYSTEMTIME DateTimeToSystemTime(TDateTime value) {
  SYSTEMTIME time;
  if (!TryDateTimeToSystemTime(value, time)) throw EConvertError("Invalid date");
  return time;
}

TDateTime SystemTimeToDateTime(const SYSTEMTIME& time) {
  return ComposeDateTime(EncodeDate(time.wYear, time.wMonth, time.wDay),
                         EncodeTime(time.wHour, time.wMinute, time.wSecond, time.wMilliseconds));
}
