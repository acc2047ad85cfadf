#pragma once
#include <string>

#include "rt/FormatSettings.h"

// The format settings of the system default locale (not the user's), read once.
const TFormatSettings& SystemDefaultSettings();
// The system default long date format, with the full weekday name (" dddd") appended
// when it has none.
std::string LongDateFormatWithWeekday();
// A date format of the run-time dialect as a date-time picker's display format (month
// letters in upper case outside quoted text).
std::string DatePickerFormat(const std::string& format);
