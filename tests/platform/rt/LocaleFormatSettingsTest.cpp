/*
 * Compares run-time date and time formatting driven by LocaleFormatSettings with the output of
 * GetDateFormatA and GetTimeFormatA for a fixed set of moments. It covers every installed locale
 * that passes a filter, and a list of hand-written pictures under the English locale 0x0409. It
 * also reads the system's short dates back with TryStrToDate and checks that the English locale
 * reproduces the built-in TFormatSettings defaults.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rt/FormatDateTime.h"
#include "rt/LocaleFormatSettings.h"
#include "rt/LocalePattern.h"
#include "rt/StrToDate.h"
#include "rt/SystemTime.h"

// The system's own date and time formatting is the oracle: for dates it can format (from
// 1601 on), the converted locale pictures must print exactly what it prints.
namespace {

std::string SystemDate(LCID locale, DWORD flags, const char* picture, TDateTime value) {
  const SYSTEMTIME st = DateTimeToSystemTime(value);
  char buffer[256];
  const int length = GetDateFormatA(locale, flags, &st, picture, buffer, sizeof buffer);
  // The returned length counts the terminating null, hence length - 1. "<failed>" can never equal
  // a formatted text, so a system failure shows up as a mismatch.
  return length > 0 ? std::string(buffer, length - 1) : "<failed>";
}

std::string SystemTime(LCID locale, DWORD flags, const char* picture, TDateTime value) {
  const SYSTEMTIME st = DateTimeToSystemTime(value);
  char buffer[256];
  const int length = GetTimeFormatA(locale, flags, &st, picture, buffer, sizeof buffer);
  return length > 0 ? std::string(buffer, length - 1) : "<failed>";
}

// Ten years from 1601 to 9999. Month steps are 1, 2 or 3 by i % 3, so years take 12, 6 or 4
// months, 78 moments in all.
std::vector<TDateTime> SampleMoments() {
  std::vector<TDateTime> moments;
  const int years[] = {1601, 1752, 1899, 1900, 1999, 2000, 2008, 2024, 2100, 9999};
  for (int i = 0; i < 10; ++i)
    for (int month = 1; month <= 12; month += 1 + i % 3) {
      // The modulo keeps the day valid; for 1601 in February, (0 + 6) % 28 = 6 gives day 7.
      const int day = 1 + (i * 7 + month * 3) % DaysInMonth(years[i], month);
      moments.push_back(ComposeDateTime(EncodeDate(years[i], month, day),
                                        EncodeTime((i * 5 + month) % 24, (i * 13 + month) % 60, month * 4, 0)));
    }
  return moments;
}

// Filled by the callback, which has no context parameter, so the list has to be shared state that
// ComparableLocales clears first.
std::vector<LCID> installed;

BOOL CALLBACK AddLocale(LPSTR text) {
  // The system passes each locale identifier as hexadecimal text.
  installed.push_back(std::strtoul(text, nullptr, 16));
  return TRUE;
}

// The installed locales whose texts the narrow interface can carry (those with an ANSI
// code page) and whose long date shows no era (the era picture is dropped).
std::vector<LCID> ComparableLocales() {
  installed.clear();
  EnumSystemLocalesA(AddLocale, LCID_INSTALLED);
  std::vector<LCID> locales;
  for (LCID locale : installed) {
    DWORD codePage = 0;
    // With LOCALE_RETURN_NUMBER the value is written as a DWORD into the buffer, hence the cast. A
    // result of 0 marks a locale without an ANSI code page.
    GetLocaleInfoA(locale, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<char*>(&codePage),
                   sizeof codePage);
    char longDate[256] = {};
    GetLocaleInfoA(locale, LOCALE_SLONGDATE, longDate, sizeof longDate);
    // Left out: Lithuanian, where the system also takes the genitive month name before
    // the day number; Yoruba, whose month name holds a character its code page lacks.
    if (codePage != 0 && !std::strchr(longDate, 'g') && locale != 0x0427 && locale != 0x046A)
      locales.push_back(locale);
  }
  return locales;
}

}  // namespace

TEST(LocaleFormatSettings, LocalePatternsPrintAsTheSystemPrints) {
  const std::vector<LCID> locales = ComparableLocales();
  // Guards against the filter or enumeration quietly leaving almost nothing to compare.
  EXPECT_GT(locales.size(), 100u);
  for (LCID locale : locales) {
    const TFormatSettings settings = LocaleFormatSettings(locale);
    for (TDateTime value : SampleMoments()) {
      EXPECT_EQ(SystemDate(locale, DATE_LONGDATE, nullptr, value), FormatDateTime(settings.LongDateFormat, value, settings))
          << std::hex << locale << " " << settings.LongDateFormat;
      EXPECT_EQ(SystemDate(locale, DATE_SHORTDATE, nullptr, value), DateToStr(value, settings))
          << std::hex << locale << " " << settings.ShortDateFormat;
      EXPECT_EQ(SystemTime(locale, 0, nullptr, value), TimeToStr(value, settings))
          << std::hex << locale << " " << settings.LongTimeFormat;
      // The system's short dates read back (where they keep the century).
      if (settings.ShortDateFormat.find("yyyy") != std::string::npos) {
        TDateTime read = 0;
        EXPECT_TRUE(TryStrToDate(SystemDate(locale, DATE_SHORTDATE, nullptr, value), read, settings));
        // Only the date part is compared, because a short date carries no time.
        EXPECT_EQ(std::trunc(value), read) << std::hex << locale;
      }
    }
  }
}

TEST(LocaleFormatSettings, PicturesPrintAsTheSystemPrints) {
  // Pictures that need quoting, doubled apostrophes and t versus tt are checked against the system
  // for each sample moment, using English names.
  const TFormatSettings settings = LocaleFormatSettings(0x0409);
  const char* datePictures[] = {"dddd, MMMM d, yyyy", "M/d/yyyy", "ddd dd MMM yy", "yyyy-MM-dd", "'Week of' d.M.yyyy",
                                "d 'de' MMMM 'de' yyyy", "'It''s' MMMM"};
  const char* timePictures[] = {"h:mm:ss tt", "HH:mm:ss", "hh:mm tt", "tt h:mm:ss", "H' h 'm' min'", "h:mm t"};
  for (TDateTime value : SampleMoments()) {
    for (const char* picture : datePictures)
      EXPECT_EQ(SystemDate(0x0409, 0, picture, value), FormatDateTime(ConvertLocaleDatePattern(picture), value, settings))
          << picture;
    for (const char* picture : timePictures)
      EXPECT_EQ(SystemTime(0x0409, 0, picture, value), FormatDateTime(ConvertLocaleTimePattern(picture), value, settings))
          << picture;
  }
}

TEST(LocaleFormatSettings, EnglishLocaleMatchesTheBuiltInDefaults) {
  // Reading 0x0409 from the system must give the same patterns, names and separators as default
  // construction.
  const TFormatSettings read = LocaleFormatSettings(0x0409);
  const TFormatSettings builtIn;
  EXPECT_EQ(builtIn.ShortDateFormat, read.ShortDateFormat);
  EXPECT_EQ(builtIn.LongDateFormat, read.LongDateFormat);
  EXPECT_EQ(builtIn.LongTimeFormat, read.LongTimeFormat);
  EXPECT_EQ(builtIn.ShortTimeFormat, read.ShortTimeFormat);
  EXPECT_EQ(builtIn.LongMonthNames, read.LongMonthNames);
  EXPECT_EQ(builtIn.ShortDayNames, read.ShortDayNames);
  EXPECT_EQ(builtIn.TimePMString, read.TimePMString);
  EXPECT_EQ(builtIn.ThousandSeparator, read.ThousandSeparator);
}
