#pragma once
#include <windows.h>

#include "rt/DateTime.h"

// Date-time values and the system's SYSTEMTIME records (dates within 1 January 0001 ..
// 31 December 9999; the system itself accepts years from 1601 on).
bool TryDateTimeToSystemTime(TDateTime value, SYSTEMTIME& time);
// Raises EConvertError for a value outside the calendar.
SYSTEMTIME DateTimeToSystemTime(TDateTime value);
// Raises EConvertError for a field outside its range.
TDateTime SystemTimeToDateTime(const SYSTEMTIME& time);
