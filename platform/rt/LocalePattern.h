#pragma once
#include <string>
#include <string_view>

// Conversion of the system's locale date and time pictures into the run-time dialect of
// FormatDateTime, done once when format settings are read from a locale.
//
// Date pictures: d dd ddd dddd, M MM MMM MMMM, y (year in two digits, as yy) yy yyyy
// (also yyy and yyyyy), g/gg (era, dropped). Time pictures: h hh (12-hour), H HH
// (24-hour), m mm, s ss, t (first letter of the designator; exact where the AM and PM
// strings begin with "A" and "P") and tt. Quoted text ('...', with '' for a quote) and
// every other character are kept literally.
//
// Known limits of the dialect: a time picture that mixes H or HH with t or tt, or that uses
// h or hh without t or tt, cannot be expressed; the hour then follows the designator's
// presence (12-hour with it, 24-hour without).
std::string ConvertLocaleDatePattern(std::string_view picture);
std::string ConvertLocaleTimePattern(std::string_view picture);
