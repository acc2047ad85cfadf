#pragma once
#include <string>

#include "rt/DateTime.h"

// x's weekday name from the default format settings: full ("dddd") or short ("ddd").
std::string WeekdayNameText(bool longName, TDateTime x);
// The short date of x and its full weekday name in brackets, "7/1/2008 (Tuesday)"; empty
// when x has no day part (a value outside the calendar).
std::string DateWithWeekdayText(TDateTime x);
