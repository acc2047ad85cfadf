/*
 * Renders a TDateTime through a pattern by decoding it once into calendar fields, then letting
 * Append scan the pattern from left to right. Each letter run is measured and cut to the longest
 * specifier it forms; the rest of the run starts a new specifier. Two pieces of state carried
 * through the scan settle ambiguous letters: the last letter seen and whether the last day
 * specifier was a number. Patterns named by the settings are expanded by recursive calls that
 * count their depth.
 */
#include "rt/FormatDateTime.h"

#include <cctype>

#include "rt/StandardErrors.h"

namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool StartsWithNoCase(std::string_view text, size_t pos, std::string_view prefix) {
  // Callers pass a pos no greater than text.size(), so the subtraction cannot wrap.
  if (text.size() - pos < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Upper(text[pos + i]) != Upper(prefix[i])) return false;
  return true;
}

std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string ZeroPadded(int value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// Length of the AM/PM specifier at pos (0 when there is none).
size_t AmPmLength(std::string_view format, size_t pos) {
  // Returns the matched length (5, 4 or 3), which AppendAmPm uses to tell the three forms apart.
  for (std::string_view specifier : {"am/pm", "ampm", "a/p"})
    if (StartsWithNoCase(format, pos, specifier)) return specifier.size();
  return 0;
}

bool HasAmPm(std::string_view format) {
  for (size_t pos = 0; pos < format.size(); ++pos) {
    const char c = format[pos];
    if (c == '\'' || c == '"') {
      const size_t close = format.find(c, pos + 1);
      // An unclosed quote makes the rest of the pattern literal, so nothing after it counts.
      if (close == std::string_view::npos) return false;
      pos = close;
    } else if (AmPmLength(format, pos) > 0) {
      return true;
    }
  }
  return false;
}

class TDateTimeFormatter {
 public:
  TDateTimeFormatter(TDateTime value, const TFormatSettings& settings) : settings_(settings) {
    // A date that DecodeDate cannot place on the calendar fails here, before any text is made.
    if (!DecodeDate(value, year_, month_, day_))
      throw EConvertError(OutOfCalendarText);
    DecodeTime(value, hour_, minute_, second_, millisecond_);
    // Reduced by one to index ShortDayNames and LongDayNames, which start with Sunday.
    weekday_ = DayOfWeek(value) - 1;
  }

  void Append(std::string_view format, std::string& out, int depth = 0) {
    // Beyond two levels of nesting a pattern adds nothing, which stops settings whose patterns
    // name each other (such as a short date holding "ddddd") from recursing without end.
    if (depth > 2) return;  // patterns expanding each other
    // Decided per pattern, so an "ampm" anywhere in it puts every h of that pattern on the 12-hour
    // clock, even an h written before the specifier.
    const bool twelveHour = HasAmPm(format);
    bool afterDayNumber = false;
    char lastLetter = 0;
    size_t pos = 0;
    while (pos < format.size()) {
      const char c = format[pos];
      const char token = Upper(c);
      const size_t run = RunLength(format, pos);
      if (c == '\'' || c == '"') {
        const size_t close = format.find(c, pos + 1);
        // Quoted text is copied without its quotes and leaves lastLetter alone, so in "h':'mm" the
        // m still follows h.
        const size_t end = close == std::string_view::npos ? format.size() : close;
        out += format.substr(pos + 1, end - pos - 1);
        pos = end + 1;
        continue;
      }
      if (token == 'A') {
        const size_t length = AmPmLength(format, pos);
        if (length > 0) {
          AppendAmPm(format.substr(pos, length), out);
          pos += length;
          lastLetter = 'A';
          continue;
        }
      }
      // A letter that starts no specifier, such as an 'A' not followed by m/pm or /p, falls to the
      // default branch and is copied one character at a time.
      size_t used = 1;
      switch (token) {
        case 'D':
          used = std::min<size_t>(run, 6);
          AppendDay(used, out, depth);
          // A day name or date pattern (ddd and longer) clears this, so in "dddd mmmm" the plain
          // long month name is used.
          afterDayNumber = used <= 2;
          break;
        case 'M':
          used = std::min<size_t>(run, 4);
          if (lastLetter == 'H')
            out += used == 1 ? std::to_string(minute_) : TwoDigits(minute_);
          else
            AppendMonth(used, afterDayNumber, out);
          // After h only two m's are minutes; a third starts a new run that, with lastLetter now
          // M, is read as a month.
          if (used > 2 && lastLetter == 'H') used = 2;
          break;
        case 'Y':
          used = run;
          // The whole run is consumed: y and yy give the last two digits, and three or more give
          // four.
          out += run <= 2 ? TwoDigits(year_ % 100) : ZeroPadded(year_, 4);
          break;
        case 'H': {
          used = std::min<size_t>(run, 2);
          int hour = hour_;
          // Hours 0 and 12 both read as 12, and 13 reads as 1.
          if (twelveHour) hour = hour % 12 == 0 ? 12 : hour % 12;
          out += used == 1 ? std::to_string(hour) : TwoDigits(hour);
          break;
        }
        case 'N':
          used = std::min<size_t>(run, 2);
          out += used == 1 ? std::to_string(minute_) : TwoDigits(minute_);
          break;
        case 'S':
          used = std::min<size_t>(run, 2);
          out += used == 1 ? std::to_string(second_) : TwoDigits(second_);
          break;
        case 'Z':
          // A run of two is taken one letter at a time, each writing the unpadded millisecond.
          used = run >= 3 ? 3 : 1;
          out += used == 1 ? std::to_string(millisecond_) : ZeroPadded(millisecond_, 3);
          break;
        case 'T':
          used = std::min<size_t>(run, 2);
          Append(used == 1 ? settings_.ShortTimeFormat : settings_.LongTimeFormat, out, depth + 1);
          break;
        case 'C':
          Append(settings_.ShortDateFormat, out, depth + 1);
          if (hour_ || minute_ || second_ || millisecond_) {
            out += ' ';
            Append(settings_.LongTimeFormat, out, depth + 1);
          }
          break;
        case '/':
          out += settings_.DateSeparator;
          break;
        case ':':
          out += settings_.TimeSeparator;
          break;
        default:
          out += c;
      }
      // Any letter, even one copied literally, replaces lastLetter, so in "h x m" the m is a
      // month.
      if (std::isalpha(static_cast<unsigned char>(c))) lastLetter = token;
      pos += used;
    }
  }

 private:
  static size_t RunLength(std::string_view format, size_t pos) {
    size_t end = pos;
    while (end < format.size() && Upper(format[end]) == Upper(format[pos])) ++end;
    return end - pos;
  }

  void AppendDay(size_t count, std::string& out, int depth) {
    switch (count) {
      case 1: out += std::to_string(day_); break;
      case 2: out += TwoDigits(day_); break;
      case 3: out += settings_.ShortDayNames[weekday_]; break;
      case 4: out += settings_.LongDayNames[weekday_]; break;
      case 5: Append(settings_.ShortDateFormat, out, depth + 1); break;
      default: Append(settings_.LongDateFormat, out, depth + 1);
    }
  }

  void AppendMonth(size_t count, bool genitive, std::string& out) const {
    switch (count) {
      case 1: out += std::to_string(month_); break;
      case 2: out += TwoDigits(month_); break;
      case 3: out += settings_.ShortMonthNames[month_ - 1]; break;
      default: {
        const std::string& genitiveName = settings_.LongMonthGenitiveNames[month_ - 1];
        // Only four-letter runs reach here; an empty genitive entry falls back to the long name.
        out += genitive && !genitiveName.empty() ? genitiveName : settings_.LongMonthNames[month_ - 1];
      }
    }
  }

  void AppendAmPm(std::string_view specifier, std::string& out) const {
    const bool pm = hour_ >= 12;
    if (specifier.size() == 4) {  // ampm
      out += pm ? settings_.TimePMString : settings_.TimeAMString;
    } else if (specifier.size() == 5) {  // am/pm in the case written
      // The pattern's own two letters from before or after the slash are used, so "AM/pm" gives
      // "AM" or "pm".
      out += pm ? specifier.substr(3, 2) : specifier.substr(0, 2);
    } else {  // a/p
      out += pm ? specifier[2] : specifier[0];
    }
  }

  const TFormatSettings& settings_;
  int year_, month_, day_, hour_, minute_, second_, millisecond_, weekday_;
};

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings) {
  std::string out;
  TDateTimeFormatter(value, settings).Append(format, out);
  return out;
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  return FormatDateTime(format, value, FormatSettings());
}

std::string DateToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("ddddd", value, settings);
}

std::string TimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("tt", value, settings);
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("c", value, settings);
}
