/*
 * Tests date and time formatting, conversion of system locale pictures into run-time patterns, and
 * parsing short dates back with StrToDate. Two small helpers split fixture lines and build a
 * TDateTime from its parts. The remaining tests are case tables of pattern, value and expected
 * text, run against default settings, which are the English ones, or against copies with
 * separators or names changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rt/FormatDateTime.h"
#include "rt/LocalePattern.h"
#include "rt/StandardErrors.h"
#include "rt/StrToDate.h"

namespace {

// std::getline keeps empty fields between separators but drops a final empty one, so "a||b" gives
// three fields and "a|" gives one.
std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  for (std::string field; std::getline(stream, field, separator);) fields.push_back(field);
  return fields;
}

// Joins a date serial and a time fraction; the time parts default to zero, so At(2024, 2, 29) is
// midnight.
TDateTime At(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return ComposeDateTime(EncodeDate(y, m, d), EncodeTime(h, mi, s, ms));
}

}  // namespace

// The en-US pictures of the system converted once, then used for years 1 to 9999 against
// texts that Python's datetime produced (fixtures/make_date_texts.py).
TEST(FormatDateTime, EnglishPatternsAgreeWithPythonForAllYears) {
  const TFormatSettings settings;
  const std::string longDate = ConvertLocaleDatePattern("dddd, MMMM d, yyyy");
  const std::string shortDate = ConvertLocaleDatePattern("M/d/yyyy");
  const std::string longTime = ConvertLocaleTimePattern("h:mm:ss tt");
  // Checking the converted pictures against the defaults ties every fixture comparison below to
  // the same patterns that DateToStr and TimeToStr use.
  EXPECT_EQ(settings.LongDateFormat, longDate);
  EXPECT_EQ(settings.ShortDateFormat, shortDate);
  EXPECT_EQ(settings.LongTimeFormat, longTime);

  std::ifstream fixture(QUILLORY_RT_FIXTURES "/date_texts.txt");
  ASSERT_TRUE(fixture) << "fixture missing";
  int lines = 0;
  for (std::string line; std::getline(fixture, line); ++lines) {
    const std::vector<std::string> f = Split(line, '|');
    // Each line holds the serial value followed by six expected texts, one per rendering checked
    // below.
    ASSERT_EQ(7u, f.size()) << line;
    const TDateTime value = std::stod(f[0]);
    EXPECT_EQ(f[1], FormatDateTime(longDate, value, settings)) << line;
    EXPECT_EQ(f[2], DateToStr(value, settings)) << line;
    EXPECT_EQ(f[3], TimeToStr(value, settings)) << line;
    EXPECT_EQ(f[4], FormatDateTime("yyyy-mm-dd hh:nn:ss", value, settings)) << line;
    EXPECT_EQ(f[5], FormatDateTime("yyyymmddhhnnss", value, settings)) << line;
    EXPECT_EQ(f[6], FormatDateTime("ddd mmm", value, settings)) << line;
    // std::trunc drops the time fraction, because a short date carries only the day.
    EXPECT_EQ(std::trunc(value), StrToDate(f[2], settings)) << line;  // short dates read back
  }
  // An empty fixture would pass the loop silently, so at least one line is required.
  EXPECT_GT(lines, 0);
}

TEST(FormatDateTime, RunTimeDialect) {
  TFormatSettings dotted;
  dotted.DateSeparator = ".";
  dotted.TimeSeparator = "-";
  // 1 July 2008 at 21:06:10.997; the tables below expect Tuesday for this date.
  const TDateTime evening = At(2008, 7, 1, 21, 6, 10, 997);
  const TDateTime midnight = At(2024, 2, 29);
  // Noon plus 5 s and 7 ms in year 1, which shows leading zeros in "0001" and "12" for the 12-hour
  // clock.
  const TDateTime noon = At(1, 1, 1, 12, 0, 5, 7);
  // "c" prints the short date and the long time, but only the date when the time is zero (midnight
  // gives "2/29/2024"). "ddddd" and "dddddd" stand for the short and long date, and "t" and "tt"
  // for the short and long time.
  const struct {
    const char* format;
    TDateTime value;
    const char* expected;
  } cases[] = {
      {"d dd ddd dddd", At(2024, 3, 5), "5 05 Tue Tuesday"},
      {"m mm mmm mmmm", At(2024, 3, 5), "3 03 Mar March"},
      {"yy yyyy y yyy", At(2024, 3, 5), "24 2024 24 2024"},
      {"yyyy/yy", At(9, 1, 1), "0009/09"},
      // m after h is the minute; after other letters the month.
      {"h:m hh:mm mm", At(2024, 3, 5, 7, 4), "7:4 07:04 03"},
      {"HH:NN:SS.ZZZ z", evening, "21:06:10.997 997"},
      {"h:nn am/pm A/P ampm", evening, "9:06 pm P PM"},
      {"AM/PM hh", midnight, "AM 12"},  // the designator may stand before the hour
      {"h:nn:ss", evening, "21:06:10"},
      {"hh a/p", noon, "12 p"},
      {"'mm' \"dd\" mm", evening, "mm dd 07"},
      {"dddd, mmmm d 'at' tt", evening, "Tuesday, July 1 at 9:06:10 PM"},
      {"ddddd t", evening, "7/1/2008 9:06 PM"},
      {"dddddd", noon, "Monday, January 1, 0001"},
      {"c", evening, "7/1/2008 9:06:10 PM"},
      {"c", midnight, "2/29/2024"},
      {"d/m/yyyy hh:nn", evening, "1/7/2008 21:06"},
      {"[#%]", evening, "[#%]"},
  };
  const TFormatSettings en;
  // The format text is streamed on failure so the failing case can be identified.
  for (const auto& c : cases) EXPECT_EQ(c.expected, FormatDateTime(c.format, c.value, en)) << c.format;
  // In this run-time dialect, '/' and ':' in a pattern are placeholders for the settings'
  // separators, so "d/m/yyyy hh:nn" prints with '.' and '-'.
  EXPECT_EQ("1.7.2008 21-06", FormatDateTime("d/m/yyyy hh:nn", evening, dotted));
  // The genitive month name follows a day number only.
  TFormatSettings polish;
  // The name arrays are indexed from zero, so index 6 is July and index 2 of the day names is
  // Tuesday, which matches 1 July 2008.
  polish.LongMonthNames[6] = "lipiec";
  polish.LongMonthGenitiveNames[6] = "lipca";
  polish.LongDayNames[2] = "wtorek";
  EXPECT_EQ("1 lipca", FormatDateTime("d mmmm", evening, polish));
  EXPECT_EQ("lipiec 1", FormatDateTime("mmmm d", evening, polish));
  // The day name between the day number and the month breaks the "follows a day number" rule, so
  // the nominative "lipiec" is used.
  EXPECT_EQ("1 wtorek lipiec", FormatDateTime("d dddd mmmm", evening, polish));
  // Double quotes hold a literal apostrophe, and the genitive is still chosen after "dd" with only
  // quoted text in between.
  EXPECT_EQ("01 'lipca'", FormatDateTime("dd \"'\"mmmm\"'\"", evening, polish));
  // Before 30 December 1899 the time of day still reads forwards.
  EXPECT_EQ("1899-12-29 06:00:00.000", FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", -1.25, en));
}

TEST(FormatDateTime, ValuesOutsideTheCalendarRaise) {
  // Each value is either outside the range that can be turned into a calendar date or not finite,
  // and each must raise EConvertError rather than print.
  for (TDateTime value : {-693594.0, 2958466.0, 1e300, std::stod("nan"), std::stod("inf")})
    EXPECT_THROW(FormatDateTime("yyyy", value), EConvertError) << value;
}

// System pictures use MM for month, mm for minute, tt and t for the designator, and quoted
// literals. The run-time dialect uses mm after an hour for minutes, nn for minutes, and ampm or
// A/P. Separators in the system picture are quoted so they print literally instead of following
// the run-time separators. A doubled apostrophe becomes an apostrophe wrapped in double quotes,
// and the era code "gg" is dropped.
TEST(LocalePattern, SystemPicturesBecomeRunTimePatterns) {
  const struct {
    const char* picture;
    bool time;
    const char* expected;
  } cases[] = {
      {"dd.MM.yyyy", false, "dd.mm.yyyy"},
      {"d MMM yy", false, "d mmm yy"},
      {"yyyy-MM-dd", false, "yyyy-mm-dd"},
      {"dddd, d. MMMM yyyy", false, "dddd, d. mmmm yyyy"},
      {"d 'de' MMMM 'de' yyyy", false, "d' de 'mmmm' de 'yyyy"},
      {"yyyy'年'M'月'd'日'", false, "yyyy\xE5\xB9\xB4m\xE6\x9C\x88" "d\xE6\x97\xA5"},
      {"ddMMyy gg h", false, "ddmmyy ' h'"},
      {"M/d/yyyy", false, "m'/'d'/'yyyy"},
      {"'It''s' d", false, "'It'\"'\"'s 'd"},
      {"''d''", false, "\"'\"d\"'\""},
      {"HH:mm:ss", true, "hh':'nn':'ss"},
      {"h:mm:ss tt", true, "h':'nn':'ss ampm"},
      {"tt h:mm:ss", true, "ampm h':'nn':'ss"},
      {"H.mm' Uhr'", true, "h.nn' Uhr'"},
      {"hh mm t", true, "hh nn A/P"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, c.time ? ConvertLocaleTimePattern(c.picture) : ConvertLocaleDatePattern(c.picture))
        << c.picture;
  // The converted pictures print as the system prints them.
  const TFormatSettings en;
  const TDateTime value = At(2009, 3, 4, 15, 7, 8);
  // Each converted picture is joined with a space and printed with English settings, showing that
  // quoted literals survive the round trip.
  EXPECT_EQ("04.03.2009 15:07:08", FormatDateTime(ConvertLocaleDatePattern("dd.MM.yyyy") + " " +
                                                      ConvertLocaleTimePattern("HH:mm:ss"), value, en));
  EXPECT_EQ("4 de March de 2009 PM 3:07:08", FormatDateTime(ConvertLocaleDatePattern("d 'de' MMMM 'de' yyyy") + " " +
                                                                ConvertLocaleTimePattern("tt h:mm:ss"), value, en));
  EXPECT_EQ("15.07 Uhr", FormatDateTime(ConvertLocaleTimePattern("H.mm' Uhr'"), value, en));
  // "''M''" yields the month with literal apostrophes around it: March gives '3'.
  EXPECT_EQ("It's 4 '3'", FormatDateTime(ConvertLocaleDatePattern("'It''s' d ''M''"), value, en));
}

TEST(StrToDate, FieldOrderYearWindowAndErrors) {
  TFormatSettings german;
  german.ShortDateFormat = ConvertLocaleDatePattern("dd.MM.yyyy");
  TFormatSettings japanese;
  japanese.ShortDateFormat = ConvertLocaleDatePattern("yyyy'/'M'/'d");
  const TFormatSettings en;
  int thisYear, month, day;
  // The year window is relative to today's date, so the expectations are computed from the clock
  // rather than fixed.
  DecodeDate(Date(), thisYear, month, day);
  EXPECT_EQ(EncodeDate(2024, 6, 3), StrToDate("6/3/2024", en));
  EXPECT_EQ(EncodeDate(2024, 6, 3), StrToDate(" 03.06.2024 ", german));
  EXPECT_EQ(EncodeDate(2024, 6, 3), StrToDate("2024/6/3", japanese));
  EXPECT_EQ(EncodeDate(9, 1, 2), StrToDate("1/2/0009", en));
  // One- and two-digit years fall within 50 years before and 49 after this year.
  EXPECT_EQ(EncodeDate(thisYear, 1, 2), StrToDate("1/2/" + std::to_string(thisYear % 100), en));
  EXPECT_EQ(EncodeDate(thisYear - 50, 1, 2), StrToDate("1/2/" + std::to_string((thisYear - 50) % 100), en));
  EXPECT_EQ(EncodeDate(thisYear + 49, 1, 2), StrToDate("1/2/" + std::to_string((thisYear + 49) % 100), en));
  TDateTime value;
  // The rejected inputs are: empty, a missing year, 30 February, month 13, an extra field, a month
  // name, year 0 and a six-digit year.
  for (const char* bad : {"", "6/3", "2/30/2024", "13/1/2024", "6/3/2024/1", "June 3, 2024", "6/3/0000", "1/1/100000"})
    EXPECT_FALSE(TryStrToDate(bad, value, en)) << bad;
  try {
    StrToDate("6//", en);
    FAIL();
  } catch (const EConvertError& e) {
    // The error message quotes the input as given.
    EXPECT_EQ("'6//' is not a valid date", e.Message());
  }
}
