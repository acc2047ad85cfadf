#pragma once
#include <cstdint>

// Date-time value: days since 30 December 1899 in the integer part, the time of day in
// the fraction. Values before that day are negative and carry the time of day away from
// zero (-1.25 is 29 December 1899, 06:00). Dates run from 1 January 0001 to 31 December
// 9999 in the proleptic Gregorian calendar.
using TDateTime = double;

// Day count of 1 January 0001 relative to 30 December 1899, minus one: adding it to a
// date-time's day part gives the day number counted from 1 January 0001 = 1.
constexpr int32_t DateDelta = 693594;
constexpr double MSecsPerDay = 86400000.0;

// The text of every failure caused by a date outside the calendar, whichever unit or
// operation went past its end.
inline constexpr char OutOfCalendarText[] = "Date-time value out of range (1 January 0001 to 31 December 9999)";

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Raise EConvertError for a field outside its range.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result);

// A date-time outside 1 January 0001 .. 31 December 9999 gives 0, 0, 0 and false.
bool DecodeDate(TDateTime value, int& year, int& month, int& day);
// Hour, minute, second and millisecond of the time of day, rounded to the millisecond.
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);

// Weekday number: 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);

// Joins a date and a time of day in the value encoding (the time goes away from zero
// for dates before 30 December 1899).
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// The local clock: to the millisecond, and the date alone at 00:00.
TDateTime Now();
TDateTime Date();
