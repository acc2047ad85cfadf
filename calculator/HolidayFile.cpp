#include "HolidayFile.h"

#include <windows.h>

#include <charconv>
#include <limits>

#include "ProgramPaths.h"
#include "io/StringList.h"
#include "rt/FormatDateTime.h"
#include "rt/StrToDate.h"

std::string HolidayIniPath() { return BaseFolderPath() + "Config\\" + "Holiday.INI"; }

std::vector<std::string> ReadHolidaySections(const TIniFile& ini) {
  TStringList sections;
  ini.ReadSections(sections);
  std::vector<std::string> result;
  for (int i = 0; i < sections.Count(); ++i)
    if (IsHolidaySection(sections[i])) result.push_back(sections[i]);
  return result;
}

namespace {

class TSectionReader {
 public:
  TSectionReader(const TIniFile& ini, const std::string& section) : ini_(ini), section_(section) {}

  std::string Text(const char* key, const std::string& defaultValue) const {
    return ini_.ReadString(section_, key, defaultValue);
  }

  int32_t Integer(const char* key, int32_t defaultValue, int32_t low, int32_t high) const {
    const std::string text = Text(key, "");
    if (text.empty()) return defaultValue;
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), end, value);
    if (error != std::errc() || stop != end) Fail(key, text, "is not a valid number");
    if (value < low || value > high)
      Fail(key, text, "is outside " + std::to_string(low) + ".." + std::to_string(high));
    return value;
  }

  TDateTime Date(const char* key) const {
    const std::string text = Text(key, "");
    TDateTime value;
    if (text.empty()) Fail(key, text, "is no date");
    if (!TryStrToDate(text, value)) Fail(key, text, "is not a valid date");
    return value;
  }

  [[noreturn]] void Fail(const char* key, const std::string& text, const std::string& reason) const {
    throw EHolidayFileError("The holiday file " + ini_.FileName() + " cannot be read: in section [" + section_ +
                            "], the value \"" + text + "\" of " + key + " " + reason + ".");
  }

 private:
  const TIniFile& ini_;
  const std::string& section_;
};

constexpr int32_t MinInt = std::numeric_limits<int32_t>::min(), MaxInt = std::numeric_limits<int32_t>::max();

}  // namespace

namespace {

THolidayRule ReadRule(const TSectionReader& reader, const std::string& section, bool whenDisabled) {
  THolidayRule rule;
  rule.section = section;
  rule.name = reader.Text("HolidayName", "");
  rule.enabled = reader.Integer("HolidayEnabled", 1, MinInt, MaxInt) != 0;
  rule.description = reader.Text("HolidayRPDesc", "");
  if (!rule.enabled && !whenDisabled) return rule;
  rule.kind = reader.Integer("HolidayType", rule.kind, MinInt, MaxInt);
  switch (static_cast<THolidayKind>(rule.kind)) {
    case THolidayKind::YearlyDate:
      rule.monthIndex = reader.Integer("MonthOfYear", 0, 0, 11);
      rule.dayOfMonth = reader.Integer("DayOfMonth", 1, 1, 31);
      if (!YearlyDateExists(rule.monthIndex, rule.dayOfMonth))
        reader.Fail("DayOfMonth", reader.Text("DayOfMonth", ""), "is no day of " + MonthNames[rule.monthIndex]);
      break;
    case THolidayKind::YearlyNth:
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

THolidayRule ReadHolidayRule(const TIniFile& ini, const std::string& section) {
  return ReadRule(TSectionReader(ini, section), section, true);
}

std::vector<THolidayRule> ReadHolidayRules(const TIniFile& ini) {
  std::vector<THolidayRule> rules;
  for (const std::string& section : ReadHolidaySections(ini))
    rules.push_back(ReadRule(TSectionReader(ini, section), section, false));
  return rules;
}

void WriteHolidayRule(TIniFile& ini, const THolidayRule& rule) {
  const std::string& s = rule.section;
  ini.WriteString(s, "HolidayName", rule.name);
  ini.WriteBool(s, "HolidayEnabled", rule.enabled);
  switch (static_cast<THolidayKind>(rule.kind)) {
    case THolidayKind::YearlyDate:
      ini.WriteInteger(s, "HolidayType", rule.kind);
      ini.WriteInteger(s, "MonthOfYear", rule.monthIndex);
      ini.WriteInteger(s, "DayOfMonth", rule.dayOfMonth);
      break;
    case THolidayKind::YearlyNth:
      ini.WriteInteger(s, "HolidayType", rule.kind);
      ini.WriteInteger(s, "Instance", rule.instance);
      ini.WriteInteger(s, "WeekMask", rule.weekMaskIndex);
      ini.WriteInteger(s, "MonthOfYear", rule.monthIndex);
      break;
    case THolidayKind::OneDate:
      ini.WriteInteger(s, "HolidayType", rule.kind);
      ini.WriteString(s, "HolidayDate", DateToStr(rule.date));
      break;
  }
  ini.WriteString(s, "HolidayRPDesc", RecurrenceDescription(rule));
  ini.UpdateFile();
}

bool EnsureFileExists(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  DWORD folderError = ERROR_SUCCESS;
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
