/*
 * Parses a short date by collecting exactly three digit runs, mapping them to day, month and year
 * in the order the settings' ShortDateFormat gives, widening a year of one or two digits into a
 * 100-year window, and passing the fields to TryEncodeDate. StrToDate wraps the try form and
 * throws EConvertError on failure.
 */
#include "rt/StrToDate.h"

#include <cctype>
#include <charconv>
#include <string>
#include <vector>

#include "rt/StandardErrors.h"

namespace {

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The order of the day, month and year fields in a pattern, as the letters "d", "m", "y";
// quoted text is skipped.
std::string FieldOrder(std::string_view pattern) {
  std::string order;
  for (size_t pos = 0; pos < pattern.size(); ++pos) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[pos])));
    // A quote skips to the next matching quote character; an unclosed quote ends the scan.
    if (c == '\'' || c == '"') {
      const size_t close = pattern.find(pattern[pos], pos + 1);
      if (close == std::string_view::npos) break;
      pos = close;
    } else if ((c == 'd' || c == 'm' || c == 'y') && order.find(c) == std::string::npos) {
      order += c;
    }
  }
  // A pattern missing any of the three letters falls back to month, day, year.
  return order.size() == 3 ? order : "mdy";
}

int FullYear(int year) {
  int current, month, day;
  DecodeDate(Date(), current, month, day);
  const int windowStart = current - 50;
  // With a current year of 2030, windowStart is 1980: year 30 gives 1930, which is below 1980, so
  // it becomes 2030; year 95 gives 1995.
  int full = windowStart / 100 * 100 + year;
  if (full < windowStart) full += 100;
  return full;
}

}  // namespace

bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
  std::vector<std::string_view> numbers;
  size_t pos = 0;
  while (pos < text.size()) {
    // Any letter, such as a month name, rejects the whole text.
    if (std::isalpha(static_cast<unsigned char>(text[pos]))) return false;
    if (!IsDigit(text[pos])) {
      ++pos;
      continue;
    }
    const size_t start = pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    numbers.push_back(text.substr(start, pos - start));
  }
  if (numbers.size() != 3) return false;
  const std::string order = FieldOrder(settings.ShortDateFormat);
  int fields[3] = {};  // day, month, year
  bool twoDigitYear = false;
  for (size_t i = 0; i < 3; ++i) {
    const std::string_view digits = numbers[i];
    int number = 0;
    // Runs longer than five digits are rejected.
    if (digits.size() > 5 || std::from_chars(digits.data(), digits.data() + digits.size(), number).ec != std::errc())
      return false;
    const size_t field = order[i] == 'd' ? 0 : order[i] == 'm' ? 1 : 2;
    fields[field] = number;
    // Only the run that lands in the year field decides whether the year is widened.
    if (field == 2) twoDigitYear = digits.size() <= 2;
  }
  const int year = twoDigitYear ? FullYear(fields[2]) : fields[2];
  return TryEncodeDate(year, fields[1], fields[0], value);
}

TDateTime StrToDate(std::string_view text, const TFormatSettings& settings) {
  TDateTime value;
  if (!TryStrToDate(text, value, settings)) throw EConvertError("'" + std::string(text) + "' is not a valid date");
  return value;
}
