#pragma once
#include <string>
#include <string_view>

#include "rt/DateTime.h"
#include "rt/FormatSettings.h"

// Date-time formatting for every date from 1 January 0001 to 31 December 9999, in the
// run-time pattern dialect. Letters are case-insensitive:
//   d dd          day of month without / with a leading zero
//   ddd dddd      short / long day name
//   ddddd dddddd  the short / long date format
//   m mm          month without / with a leading zero; the minute when the previous letter
//                 specifier was h or hh (so "hh:mm" is hours and minutes)
//   mmm mmmm      short / long month name; mmmm takes the genitive form of the name
//                 (where the settings have one) when the last day specifier before it is
//                 a day number (d or dd), as the system does ("1 lipca" but "lipiec 1")
//   yy yyyy       year in two / four digits (y behaves as yy, yyy as yyyy)
//   h hh          hour without / with a leading zero; on the 12-hour clock when the
//                 pattern holds an AM/PM specifier anywhere outside quotes
//   n nn          minute;  s ss  second;  z zzz  millisecond without / with leading zeros
//   t tt          the short / long time format
//   c             the short date format, then " " and the long time format unless the
//                 time of day is 00:00:00.000
//   am/pm a/p     "am"/"pm" or "a"/"p" in the letter case written
//   ampm          the settings' AM or PM string
//   /  :          the settings' date / time separator
//   '...' "..."   literal text
// Any other character stands for itself. A value outside the date range (or not a number)
// raises EConvertError.
std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings);
std::string FormatDateTime(std::string_view format, TDateTime value);

// The short date, the long time, and both ("c").
std::string DateToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());
std::string TimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());
