/*
 * Finds, reads, compares and rewrites the numbered items in a report's text, in place. LocateField
 * gives the item line's start and the span of its value. The other functions take the colon's
 * column from that span and indent continuation lines under it, so written values match the
 * report's layout.
 */
#include "reports/LogFields.h"

#include "capture/EngineText.h"
#include "options/TextHelpers.h"
#include "reports/LogItem.h"

namespace {

struct TFieldPlace {
  size_t LineStart = std::string::npos;  // after the CR LF before the item line
  size_t ValueStart = 0;
  size_t ValueEnd = 0;  // the CR LF that ends the value, or the report's end
  bool Found() const { return LineStart != std::string::npos; }
};

bool IsLineAt(const std::string& report, size_t position, const char* prefix) {
  return report.compare(position, std::char_traits<char>::length(prefix), prefix) == 0;
}

// A line that begins with two blanks and a third character that is not a blank: an
// item line (continuation lines are indented further).
bool IsItemLine(const std::string& report, size_t position) {
  // Requires a fourth character, so the check stays inside the report.
  return position + 3 < report.size() && IsLineAt(report, position, "  ") && report[position + 3] != ' ';
}

TFieldPlace LocateField(const std::string& report, const std::string& fieldID) {
  TFieldPlace place;
  // The blank after the identifier keeps "1.1" from matching "1.10"; the first such line wins.
  const size_t line = report.find("\r\n  " + fieldID + " ");
  if (line == std::string::npos) return place;
  const size_t colon = report.find(": ", line + 2);
  if (colon == std::string::npos) return place;
  place.LineStart = line + 2;
  place.ValueStart = colon + 2;
  place.ValueEnd = report.size();
  for (size_t end = report.find("\r\n", place.ValueStart); end != std::string::npos;
       end = report.find("\r\n", end + 2)) {
    const size_t next = end + 2;
    // A value ends at the line break before the report's end, an empty line or the next item line;
    // lines indented deeper carry the value on.
    if (next >= report.size() || IsLineAt(report, next, "\r\n") || IsItemLine(report, next)) {
      place.ValueEnd = end;
      break;
    }
  }
  return place;
}

// The value as the report writes it: lines after the first indented under the value
// column (one blank past the ": " at 0-based `colon`).
std::string WrittenValue(const std::string& value, size_t colon) {
  if (value.find("\r\n") == std::string::npos) return value;
  return ReplaceAll(EscapeLogValueLines(value), "\r\n", "\r\n" + std::string(colon + 2, ' '));
}

}  // namespace

bool FieldHoldsValue(const std::string& report, const std::string& fieldID, const std::string& value) {
  const TFieldPlace place = LocateField(report, fieldID);
  if (!place.Found()) return false;
  // The colon's column is its offset from the line start; the expected text ends with CR LF, so a
  // longer value with the same start does not match.
  const std::string expected = WrittenValue(value, place.ValueStart - 2 - place.LineStart) + "\r\n";
  return report.compare(place.ValueStart, expected.size(), expected) == 0;
}

std::string ReadFieldValue(const std::string& report, const std::string& fieldID) {
  const TFieldPlace place = LocateField(report, fieldID);
  if (!place.Found()) return {};
  std::string value;
  for (size_t i = place.ValueStart; i < place.ValueEnd; ++i) {
    if (report.compare(i, 2, "\r\n") == 0) {
      value += "\r\n";
      for (i += 2; i < place.ValueEnd && report[i] == ' '; ++i) {
      }
      // A continuation line holding only "." stands for an empty line, and its dot is skipped;
      // otherwise the step back lets the loop resume at the first non-blank character.
      if (i < place.ValueEnd && report[i] == '.' && (i + 1 == place.ValueEnd || report[i + 1] == '\r')) continue;
      --i;
    } else if (report[i] != '\r') {
      value += report[i];
    }
  }
  if (value.find("\r\n") != std::string::npos) value = ReplaceAll(value, ":_", ": ");
  return Trim(value);
}

void WriteFieldValue(std::string& report, const std::string& fieldID, const std::string& value,
                     const std::string& label) {
  const TFieldPlace place = LocateField(report, fieldID);
  if (place.Found()) {
    const size_t colon = place.ValueStart - 2 - place.LineStart;
    report.replace(place.ValueStart, place.ValueEnd - place.ValueStart, WrittenValue(value, colon));
    return;
  }
  const std::string header = fieldID.substr(0, fieldID.find('.'));
  TFieldPlace last;
  for (int item = 1; item <= 19; ++item) {
    const TFieldPlace found = LocateField(report, header + "." + std::to_string(item));
    if (found.Found()) last = found;
  }
  if (!last.Found()) return;
  // This is the colon column minus the two leading blanks: a colon at column 20 gives an 18-wide
  // padded label, so the new colon lines up under the others.
  const size_t labelWidth = last.ValueStart - 2 - last.LineStart - 2;
  const std::string line = "  " + PadRight(fieldID + " " + label, labelWidth) + ": ";
  size_t blockEnd = report.find("\r\n\r\n", last.LineStart);
  // Inserting two characters past the empty line's start puts the new item after the last line's
  // CR LF and before the blank line.
  blockEnd = blockEnd == std::string::npos ? report.size() : blockEnd + 2;
  report.insert(blockEnd, line + WrittenValue(value, line.size() - 2) + "\r\n");
}
