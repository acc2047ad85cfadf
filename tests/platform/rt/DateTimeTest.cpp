/*
 * Tests date and time conversion, where a value's integer part counts days from 30 December 1899
 * and its fraction is the time of day. The cases cover encoding and decoding civil dates from year
 * 1 to 9999, and errors for invalid fields. They also cover negative values and rounding to the
 * millisecond.
 */
#include <gtest/gtest.h>

#include "rt/DateTime.h"
#include "rt/StandardErrors.h"

// Civil dates against day counts checked by hand and by Python's datetime
// (date(y, m, d).toordinal() - 693594).
TEST(DateTime, EncodeAndDecodeCivilDates) {
  // Weekdays run from 1 for Sunday to 7 for Saturday; 30 December 1899 and 1 January 2000 both
  // fall on a Saturday.
  struct Case { int y, m, d; double value; int weekday; } cases[] = {
      {1899, 12, 30, 0, 7},      {2000, 1, 1, 36526, 7},  {1, 1, 1, -693593, 2},
      {9999, 12, 31, 2958465, 6}, {1600, 2, 29, -109512, 3}, {1752, 9, 14, -53797, 5},
      {2024, 2, 29, 45351, 5},    {1900, 3, 1, 61, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value, EncodeDate(c.y, c.m, c.d)) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    // Adding a time of 0.75 checks that the time of day never shifts the decoded date.
    ASSERT_TRUE(DecodeDate(ComposeDateTime(c.value, 0.75), y, m, d));
    EXPECT_EQ(c.y, y);
    EXPECT_EQ(c.m, m);
    EXPECT_EQ(c.d, d);
    EXPECT_EQ(c.weekday, DayOfWeek(c.value));
  }
}

TEST(DateTime, InvalidFieldsRaiseConversionErrors) {
  EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
  EXPECT_THROW(EncodeDate(10000, 1, 1), EConvertError);
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
  int y, m, d;
  EXPECT_FALSE(DecodeDate(-693594, y, m, d));
  // Day -693594 is the day before 1 January of year 1, so decoding fails and the year is set to 0.
  EXPECT_EQ(0, y);
}

TEST(DateTime, NegativeValuesCarryTheTimeAwayFromZero) {
  const TDateTime value = ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0));
  // 29 December is day -1, and 6 a.m. is 0.25 further from zero, giving -1.25; both the time and
  // the date still decode as expected.
  EXPECT_EQ(-1.25, value);
  int h, mi, s, ms;
  DecodeTime(value, h, mi, s, ms);
  EXPECT_EQ(6, h);
  int y, m, d;
  DecodeDate(value, y, m, d);
  EXPECT_EQ(29, d);
}

TEST(DateTime, TimeOfDayRoundsToTheMillisecond) {
  int h, mi, s, ms;
  DecodeTime(EncodeTime(21, 6, 10, 997), h, mi, s, ms);
  EXPECT_EQ(21, h);
  EXPECT_EQ(6, mi);
  EXPECT_EQ(10, s);
  EXPECT_EQ(997, ms);
  // A fraction just below 1 gives 23 hours and 999 milliseconds rather than carrying into the next
  // day.
  DecodeTime(0.99999999999, h, mi, s, ms);
  EXPECT_EQ(23, h);
  EXPECT_EQ(999, ms);
}
