#pragma once
#include <string_view>

#include "rt/DateTime.h"
#include "rt/FormatSettings.h"

// Reads a date written in the settings' short date format: three numbers (day, month,
// year in the pattern's order) separated by other characters that are no letters (the
// date separator, blanks, literal text of the pattern). A year of one or two
// digits falls in the 100 years from 50 years before the current year; a longer one is
// taken as written. The time of day is 00:00.
bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& settings = FormatSettings());
// EConvertError "'text' is not a valid date" when the text is no valid date.
TDateTime StrToDate(std::string_view text, const TFormatSettings& settings = FormatSettings());
