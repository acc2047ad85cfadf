// Timings of a holiday file of 100,002 lines (16,667 holidays), run by hand on a display:
//   HolidayFileBench [Quillory.exe ...]
// In this process: the file read key by key through the profile functions, as every reader
// once did, beside one read of the whole file. Then, for each program given (this build's
// by default; another build's, such as an older one, to compare): the time from the menu
// command to the shown Holiday Management, and the time of a Count over 2024 with holidays.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "HolidayFile.h"
#include "HolidayRule.h"
#include "QuilloryCommands.h"
#include "RunningProgram.h"
#include "io/IniFile.h"
#include "io/IniFileSnapshot.h"
#include "io/StringList.h"

namespace {

constexpr int kHolidays = 16667;

std::string HolidayText() {
  std::string text;
  for (int k = 1; k <= kHolidays; ++k)
    text += "[Holiday " + std::to_string(k) + "]\r\nHolidayName=Day " + std::to_string(k) +
            "\r\nHolidayEnabled=1\r\nHolidayType=2\r\nMonthOfYear=" + std::to_string(k % 12) +
            "\r\nDayOfMonth=" + std::to_string(1 + k % 28) + "\r\nHolidayRPDesc=Every month\r\n";
  return text;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every value a Count reads, asked of the profile functions one key at a time.
size_t ReadKeyByKey(const std::string& path) {
  const TIniFile ini(path);
  TStringList sections;
  ini.ReadSections(sections);
  size_t characters = 0;
  for (int i = 0; i < sections.Count(); ++i)
    for (const char* key : {"HolidayName", "HolidayEnabled", "HolidayRPDesc", "HolidayType", "MonthOfYear", "DayOfMonth"})
      characters += ini.ReadString(sections[i], key, "").size();
  return characters;
}

void MeasureProgram(const char* exe, const std::string& text) {
  RunningProgram program(false, exe);
  if (!program.Window()) {
    std::printf("%s: no window\n", exe);
    return;
  }
  CreateDirectoryA((program.Base() + "Config").c_str(), nullptr);
  const std::string file = program.Base() + "Config\\Holiday.INI";
  std::ofstream(file, std::ios::binary) << text;

  auto start = std::chrono::steady_clock::now();
  PostMessageA(program.Window(), WM_COMMAND, cmHolidays, 0);
  HWND management = WaitForWindow(program.ProcessId(), "Holiday Management");
  SendMessageA(management, WM_NULL, 0, 0);
  std::printf("%s\n  Holiday Management shown after %.2f s\n", exe, SecondsSince(start));
  PostMessageA(management, WM_CLOSE, 0, 0);
  WaitUntilGone(management);

  HWND countPage = GetParent(GetParent(ChildWithText(program.Window(), "Button", "Saturdays")));
  const std::vector<HWND> pickers = Descendants(countPage, "SysDateTimePick32");
  program.SetPickerTime(pickers.at(0), MakeSystemTime(2024, 1, 1, 0, 0, 0));
  program.SetPickerTime(pickers.at(1), MakeSystemTime(2024, 1, 31, 0, 0, 0));
  SendMessageA(ChildWithText(program.Window(), "Button", "Holidays"), BM_SETCHECK, BST_CHECKED, 0);
  program.Command(cmClear);
  start = std::chrono::steady_clock::now();
  program.Command(cmCountCalculate);
  std::printf("  Count of January 2024 with the holidays %.2f s\n", SecondsSince(start));
  program.Close();
  DeleteFileA(file.c_str());
  RemoveDirectoryA((program.Base() + "Config").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string text = HolidayText();
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + "HolidayFileBench" + std::to_string(GetCurrentProcessId()) + ".INI";
  std::ofstream(path, std::ios::binary) << text;
  std::printf("%d holidays, %zu bytes\n", kHolidays, text.size());

  auto start = std::chrono::steady_clock::now();
  const size_t characters = ReadKeyByKey(path);
  std::printf("  key by key through the profile functions: %.2f s (%zu characters)\n", SecondsSince(start), characters);
  start = std::chrono::steady_clock::now();
  const TIniFileSnapshot file = TIniFileSnapshot::Read(path);
  const double read = SecondsSince(start);
  const std::vector<THolidayRule> rules = ReadHolidayRules(file);
  const std::string next = NextHolidaySectionName(ReadHolidaySections(file));
  std::printf("  whole file at once: read %.3f s, holidays and next section (%s) %.3f s in all\n", read, next.c_str(),
              SecondsSince(start));
  DeleteFileA(path.c_str());

  if (argc < 2) MeasureProgram(QUILLORY_EXE, text);
  for (int i = 1; i < argc; ++i) MeasureProgram(argv[i], text);
  return 0;
}
