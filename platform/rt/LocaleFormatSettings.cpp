/*
 * Fills a TFormatSettings from a Windows locale one item at a time through GetLocaleInfo. It
 * starts from the en-US defaults, so any item the system cannot supply keeps its default. Date and
 * time pictures are converted into the run-time dialect, and day names are reordered to start from
 * Sunday.
 */
#include "rt/LocaleFormatSettings.h"

#include <windows.h>

#include <string>

#include "rt/LocalePattern.h"

namespace {

std::string LocaleText(LCID locale, LCTYPE item, const std::string& fallback) {
  char buffer[256];
  const int length = GetLocaleInfoA(locale, item, buffer, sizeof buffer);
  // The returned length counts the terminating null, so 1 means an empty answer and 0 a failed
  // call; both give the fallback.
  return length > 1 ? std::string(buffer, length - 1) : fallback;
}

// The long time picture without its seconds and the separator before them.
std::string WithoutSeconds(const std::string& picture) {
  const size_t seconds = picture.find('s');
  if (seconds == std::string::npos) return picture;
  // Walks back to just after the last m before the seconds, so "h:mm:ss tt" loses ":ss" and
  // becomes "h:mm tt".
  size_t start = seconds;
  while (start > 0 && picture[start - 1] != 'm') --start;
  size_t end = seconds;
  while (end < picture.size() && picture[end] == 's') ++end;
  return picture.substr(0, start) + picture.substr(end);
}

// Genitive month names exist only in the wide interface; they are converted with the
// locale's ANSI code page as the narrow interface does.
std::string GenitiveMonthName(LCID locale, int month, const std::string& fallback) {
  wchar_t wide[256];
  if (GetLocaleInfoW(locale, (LOCALE_SMONTHNAME1 + month) | LOCALE_RETURN_GENITIVE_NAMES, wide, 256) <= 1)
    return fallback;
  DWORD codePage = CP_ACP;
  // LOCALE_RETURN_NUMBER writes the code page into the buffer as a number; if the call fails,
  // CP_ACP stays.
  GetLocaleInfoA(locale, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<char*>(&codePage),
                 sizeof codePage);
  char narrow[512];
  // With a source length of -1 the null is converted as well and counted in the result, hence
  // length - 1.
  const int length = WideCharToMultiByte(codePage, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
  return length > 1 ? std::string(narrow, length - 1) : fallback;
}

}  // namespace

TFormatSettings LocaleFormatSettings(uint32_t localeId) {
  const LCID locale = localeId;
  TFormatSettings s;
  s.DateSeparator = LocaleText(locale, LOCALE_SDATE, s.DateSeparator);
  s.TimeSeparator = LocaleText(locale, LOCALE_STIME, s.TimeSeparator);
  s.DecimalSeparator = LocaleText(locale, LOCALE_SDECIMAL, s.DecimalSeparator);
  s.ThousandSeparator = LocaleText(locale, LOCALE_STHOUSAND, s.ThousandSeparator);
  // The fallback is empty here, so a locale without these strings shows no AM/PM text.
  s.TimeAMString = LocaleText(locale, LOCALE_S1159, "");
  s.TimePMString = LocaleText(locale, LOCALE_S2359, "");
  s.ShortDateFormat = ConvertLocaleDatePattern(LocaleText(locale, LOCALE_SSHORTDATE, "M/d/yyyy"));
  s.LongDateFormat = ConvertLocaleDatePattern(LocaleText(locale, LOCALE_SLONGDATE, "dddd, MMMM d, yyyy"));
  const std::string longTime = LocaleText(locale, LOCALE_STIMEFORMAT, "h:mm:ss tt");
  s.LongTimeFormat = ConvertLocaleTimePattern(longTime);
  // The seconds-free long time is used only when the locale gives no short time picture.
  s.ShortTimeFormat = ConvertLocaleTimePattern(LocaleText(locale, LOCALE_SSHORTTIME, WithoutSeconds(longTime)));
  for (int i = 0; i < 12; ++i) {
    s.ShortMonthNames[i] = LocaleText(locale, LOCALE_SABBREVMONTHNAME1 + i, s.ShortMonthNames[i]);
    s.LongMonthNames[i] = LocaleText(locale, LOCALE_SMONTHNAME1 + i, s.LongMonthNames[i]);
    s.LongMonthGenitiveNames[i] = GenitiveMonthName(locale, i, s.LongMonthNames[i]);
  }
  // The system counts day names from Monday; the settings from Sunday.
  for (int i = 0; i < 7; ++i) {
    // Sunday (i = 0) maps to LOCALE_SDAYNAME1 + 6, the seventh system name; Monday (i = 1) maps to
    // the first.
    const int fromMonday = (i + 6) % 7;
    s.ShortDayNames[i] = LocaleText(locale, LOCALE_SABBREVDAYNAME1 + fromMonday, s.ShortDayNames[i]);
    s.LongDayNames[i] = LocaleText(locale, LOCALE_SDAYNAME1 + fromMonday, s.LongDayNames[i]);
  }
  return s;
}

TFormatSettings SystemDefaultFormatSettings() { return LocaleFormatSettings(GetSystemDefaultLCID()); }

TFormatSettings UserDefaultFormatSettings() { return LocaleFormatSettings(GetUserDefaultLCID()); }
