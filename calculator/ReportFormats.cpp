/*
 * Gives the system default locale's format settings, read once into a function-local static, and
 * derives from them the reports' long date format and the date pickers' display format.
 */
#include "ReportFormats.h"

#include <cctype>

#include "rt/LocaleFormatSettings.h"

const TFormatSettings& SystemDefaultSettings() {
  static const TFormatSettings settings = SystemDefaultFormatSettings();
  return settings;
}

std::string LongDateFormatWithWeekday() {
  const std::string& format = SystemDefaultSettings().LongDateFormat;
  return format.find("dddd") == std::string::npos ? format + " dddd" : format;
}

std::string DatePickerFormat(const std::string& format) {
  std::string picture;
  char quote = 0;
  for (char c : format) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
      c = '\'';
    } else if (c == 'm') {
      c = 'M';
    }
    picture += c;
  }
  return picture;
}
