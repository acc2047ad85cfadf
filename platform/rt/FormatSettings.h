#pragma once
#include <array>
#include <string>

// Locale conventions for formatting numbers and date-time values. Date and time patterns
// are held in the run-time pattern dialect of FormatDateTime (see FormatDateTime.h);
// patterns read from the system are converted once when the record is filled.
struct TFormatSettings {
  std::string DateSeparator = "/";
  std::string TimeSeparator = ":";
  std::string DecimalSeparator = ".";
  std::string ThousandSeparator = ",";
  std::string ShortDateFormat = "m'/'d'/'yyyy";
  std::string LongDateFormat = "dddd, mmmm d, yyyy";
  std::string ShortTimeFormat = "h':'nn ampm";
  std::string LongTimeFormat = "h':'nn':'ss ampm";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  // Index 0 is January; day names start with Sunday.
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
  // Month names as they read after a day number ("1 lipca" beside "lipiec"); an empty
  // entry means the same as the long name.
  std::array<std::string, 12> LongMonthGenitiveNames{};
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
};

// The settings the formatting routines use when none are passed: en-US until the program
// replaces them (the Windows program fills them from the user's locale at start-up).
TFormatSettings& FormatSettings();
