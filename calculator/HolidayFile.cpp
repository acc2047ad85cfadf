/*
 * Reads holiday rules out of an ini-file snapshot and writes them back, and finds the holiday
 * file's path and creates the file when missing. TSectionReader wraps one section: a missing key
 * gives a default, and a value that does not parse or is out of range raises EHolidayFileError.
 * ReadRule builds a THolidayRule from it, reading only the keys of the rule's kind.
 * WriteHolidayRule only sets values in the snapshot; THolidayFileChange writes the snapshot out
 * afterwards.
 */
#include "HolidayFile.h"

#include <windows.h>

#include <charconv>
#include <limits>

#include "Calendar.h"
#include "ProgramPaths.h"
#include "rt/FormatDateTime.h"
#include "rt/StrToDate.h"

std::string HolidayIniPath() { return BaseFolderPath() + "Config\\" + "Holiday.INI"; }

std::vector<std::string> ReadHolidaySections(const TIniFileSnapshot& file) {
  std::vector<std::string> result;
  for (std::string& section : file.Sections())
    if (IsHolidaySection(section)) result.push_back(std::move(section));
  return result;
}

namespace {

class TSectionReader {
 public:
  // Keeps references only, so the reader must not outlive the snapshot and section name it was
  // given; the temporaries built in ReadHolidayRule and ReadHolidayRules last until ReadRule
  // returns.
  TSectionReader(const TIniFileSnapshot& file, const std::string& section) : file_(file), section_(section) {}

  std::string Text(const char* key, const std::string& defaultValue) const {
    return file_.ReadString(section_, key, defaultValue);
  }

  int32_t Integer(const char* key, int32_t defaultValue, int32_t low, int32_t high) const {
    const std::string text = Text(key, "");
    if (text.empty()) return defaultValue;
    int32_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no leading '+', so one is skipped: "+7" reads 7, while " 7" or "7 days"
    // fail because parsing must stop exactly at the end.
    const auto [stop, error] = std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), end, value);
    if (error != std::errc() || stop != end) Fail(key, text, "is not a valid number");
    // Example: a MonthOfYear of "12" parses but is outside 0..11, so Fail throws.
    if (value < low || value > high)
      Fail(key, text, "is outside " + std::to_string(low) + ".." + std::to_string(high));
    return value;
  }

  // The current date for a missing value or one that is no date.
  TDateTime Date(const char* key) const {
    TDateTime value;
    return TryStrToDate(Text(key, ""), value) ? value : CurrentDate();
  }

  [[noreturn]] void Fail(const char* key, const std::string& text, const std::string& reason) const {
    throw EHolidayFileError("The holiday file " + file_.FileName() + " cannot be read: in section [" + section_ +
                            "], the value \"" + text + "\" of " + key + " " + reason + ".");
  }

 private:
  const TIniFileSnapshot& file_;
  const std::string& section_;
};

constexpr int32_t MinInt = std::numeric_limits<int32_t>::min(), MaxInt = std::numeric_limits<int32_t>::max();

}  // namespace

namespace {

THolidayRule ReadRule(const TSectionReader& reader, const std::string& section, bool whenDisabled) {
  THolidayRule rule;
  rule.section = section;
  rule.name = reader.Text("HolidayName", "");
  // Any nonzero number, such as 2 or -1, counts as enabled, and so does a missing key.
  rule.enabled = reader.Integer("HolidayEnabled", 1, MinInt, MaxInt) != 0;
  rule.description = reader.Text("HolidayRPDesc", "");
  // For the Count's list a disabled rule stops here, so its other keys, even invalid ones, are
  // never parsed.
  if (!rule.enabled && !whenDisabled) return rule;
  // A missing HolidayType keeps the kind THolidayRule starts with; a number that matches no case
  // below leaves the other fields at their defaults.
  rule.kind = reader.Integer("HolidayType", rule.kind, MinInt, MaxInt);
  switch (static_cast<THolidayKind>(rule.kind)) {
    case THolidayKind::YearlyDate:
      rule.monthIndex = reader.Integer("MonthOfYear", 0, 0, 11);
      rule.dayOfMonth = reader.Integer("DayOfMonth", 1, 1, 31);
      // Example: MonthOfYear 1 with DayOfMonth 30 passes both range checks, but February has at
      // most 29 days, so Fail reports "is no day of February"; monthIndex is already within 0..11
      // here, so indexing MonthNames stays in range.
      if (!YearlyDateExists(rule.monthIndex, rule.dayOfMonth))
        reader.Fail("DayOfMonth", reader.Text("DayOfMonth", ""), "is no day of " + MonthNames[rule.monthIndex]);
      break;
    case THolidayKind::YearlyNth:
      // These ranges match the lengths of InstanceNames and WeekMaskNames in HolidayRule.cpp.
      rule.instance = reader.Integer("Instance", 0, 0, 4);
      rule.weekMaskIndex = reader.Integer("WeekMask", 0, 0, 9);
      rule.monthIndex = reader.Integer("MonthOfYear", 0, 0, 11);
      break;
    case THolidayKind::OneDate:
      rule.date = reader.Date("HolidayDate");
      break;
  }
  return rule;
}

}  // namespace

THolidayRule ReadHolidayRule(const TIniFileSnapshot& file, const std::string& section) {
  return ReadRule(TSectionReader(file, section), section, true);
}

std::vector<THolidayRule> ReadHolidayRules(const TIniFileSnapshot& file) {
  std::vector<THolidayRule> rules;
  for (const std::string& section : ReadHolidaySections(file))
    rules.push_back(ReadRule(TSectionReader(file, section), section, false));
  return rules;
}

void WriteHolidayRule(TIniFileSnapshot& file, const THolidayRule& rule) {
  const auto text = [&file, &rule](const char* key, const std::string& value) {
    file.WriteString(rule.section, key, value);
  };
  const auto number = [&text](const char* key, int32_t value) { text(key, std::to_string(value)); };
  text("HolidayName", rule.name);
  text("HolidayEnabled", rule.enabled ? "1" : "0");
  switch (static_cast<THolidayKind>(rule.kind)) {
    case THolidayKind::YearlyDate:
      number("HolidayType", rule.kind);
      number("MonthOfYear", rule.monthIndex);
      number("DayOfMonth", rule.dayOfMonth);
      break;
    case THolidayKind::YearlyNth:
      number("HolidayType", rule.kind);
      number("Instance", rule.instance);
      number("WeekMask", rule.weekMaskIndex);
      number("MonthOfYear", rule.monthIndex);
      break;
    case THolidayKind::OneDate:
      number("HolidayType", rule.kind);
      // One-off dates are stored as DateToStr text, which Date() later reads back with
      // TryStrToDate.
      text("HolidayDate", DateToStr(rule.date));
      break;
  }
  // Written last and built from the rule itself, so the description follows whatever kind and
  // values were just written.
  text("HolidayRPDesc", RecurrenceDescription(rule));
}

bool EnsureFileExists(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  DWORD folderError = ERROR_SUCCESS;
  // Only the last folder of the path is created, and an existing folder is no failure; a path
  // without a backslash skips this step.
  if (const auto cut = path.find_last_of('\\'); cut != std::string::npos)
    if (!CreateDirectoryA(path.substr(0, cut).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      folderError = GetLastError();
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // The folder's failure is the reason; the file's would only say the path is missing.
    if (folderError != ERROR_SUCCESS) SetLastError(folderError);
    return false;
  }
  CloseHandle(file);
  return true;
}
