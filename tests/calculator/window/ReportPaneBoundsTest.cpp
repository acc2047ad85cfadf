#include <windows.h>
#include <psapi.h>
#include <richedit.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "QuilloryCommands.h"
#include "RunningProgram.h"

// The report pane of the real program under long listings: the Ask listing of the first
// day of every month from 1753 to 9999 has 98,967 lines, beyond what a result keeps
// (2,500 lines), and three of them exceed what the pane keeps (6,000 lines).

namespace {

constexpr int kResultLines = 2'500, kPaneLines = 6'000, kListingLines = 98'967;
const std::string kDashes(65, '-');

std::vector<std::string> PaneLines(RunningProgram& program) {
  const std::string text = PaneText(program.Find("RichEdit20A"));
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

// The window answers a message within the time (a hung one does not).
bool Answers(RunningProgram& program, UINT milliseconds) {
  DWORD_PTR result;
  return SendMessageTimeoutA(program.Window(), WM_NULL, 0, 0, SMTO_NORMAL, milliseconds, &result) != 0;
}

// Runs a command as a click would and waits up to two minutes for it.
bool RunCommand(RunningProgram& program, unsigned command) {
  DWORD_PTR result;
  return SendMessageTimeoutA(program.Window(), WM_COMMAND, command, 0, SMTO_NORMAL, 120'000, &result) != 0;
}

double WorkingSetMB(RunningProgram& program) {
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(program.Process(), &memory, sizeof memory);
  return memory.WorkingSetSize / (1024.0 * 1024.0);
}

// The colour of the pane's character at the position; the format lives in the program's
// memory, since the message carries a pointer.
COLORREF ColorAt(RunningProgram& program, LONG position) {
  HWND pane = program.Find("RichEdit20A");
  SendMessageA(pane, EM_SETSEL, position, position + 1);
  CHARFORMAT2A format{};
  format.cbSize = sizeof format;
  void* remote = VirtualAllocEx(program.Process(), nullptr, sizeof format, MEM_COMMIT, PAGE_READWRITE);
  WriteProcessMemory(program.Process(), remote, &format, sizeof format, nullptr);
  SendMessageA(pane, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(remote));
  ReadProcessMemory(program.Process(), remote, &format, sizeof format, nullptr);
  VirtualFreeEx(program.Process(), remote, 0, MEM_RELEASE);
  return (format.dwEffects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : format.crTextColor;
}

// The position of the pane's last character: the message counts a line break as two.
LONG LastPosition(RunningProgram& program, size_t lines) {
  return static_cast<LONG>(SendMessageA(program.Find("RichEdit20A"), WM_GETTEXTLENGTH, 0, 0) - (lines - 1) - 1);
}

class ReportPaneBounds : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program_.Window());
    ASSERT_TRUE(program_.SetAskRange(MakeSystemTime(1753, 1, 1, 0, 0, 0), MakeSystemTime(9999, 12, 1, 0, 0, 0)));
    SendMessageA(program_.AskRowList("first"), CB_SETCURSEL, 0, 0);   // "first"
    SendMessageA(program_.AskRowList("Monday"), CB_SETCURSEL, 0, 0);  // "Day"
  }

  RunningProgram program_{false};
};

}  // namespace

TEST_F(ReportPaneBounds, AListingBeyondAResultsBoundKeepsItsFirstLinesAndTotalsAndSaysWhatWasLeftOut) {
  ASSERT_TRUE(RunCommand(program_, cmAskCalculate));
  const std::vector<std::string> lines = PaneLines(program_);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kResultLines));
  const int head = kResultLines - 4;
  EXPECT_TRUE(lines[0].ends_with("the following dates are [The first Day], ")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with("January 1, 1753")) << lines[1];
  // The 2,495th date: the first of November 1960.
  EXPECT_TRUE(lines[head - 1].ends_with("November 1, 1960")) << lines[head - 1];
  EXPECT_EQ(lines[head], "[" + std::to_string(kListingLines - head - 3) +
                             "] line(s) have been left out here: a result shows at most [2500] lines.");
  EXPECT_TRUE(lines[head + 1].ends_with("December 1, 9999")) << lines[head + 1];
  EXPECT_EQ(lines[head + 2], "Total (98964) Dates");
  EXPECT_EQ(lines[head + 3], kDashes);
}

TEST_F(ReportPaneBounds, EarlierResultsGiveWayWholeAndSaySoWhileThePaneKeepsItsBound) {
  const std::string total = "Total (98964) Dates";
  for (int listing = 1; listing <= 2; ++listing) ASSERT_TRUE(RunCommand(program_, cmAskCalculate)) << listing;
  EXPECT_EQ(PaneLines(program_).size(), static_cast<size_t>(2 * kResultLines));

  // The third has the first give way.
  ASSERT_TRUE(RunCommand(program_, cmAskCalculate));
  std::vector<std::string> lines = PaneLines(program_);
  EXPECT_EQ(lines.size(), static_cast<size_t>(1 + 2 * kResultLines));
  EXPECT_EQ(lines[0], "[2500] earlier line(s) have been removed: the pane keeps at most [6000] lines.");
  EXPECT_EQ(lines[1].substr(0, 8), "Between ");
  EXPECT_EQ(Count(lines, total), 2u);
  EXPECT_EQ(lines.back(), kDashes);
  // The line that tells of them is in the pane's own colour, the listings keep theirs.
  constexpr COLORREF kPurple = RGB(128, 0, 128);
  EXPECT_EQ(ColorAt(program_, 0), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(ColorAt(program_, static_cast<LONG>(lines[0].size()) + 1), kPurple);
  EXPECT_EQ(ColorAt(program_, LastPosition(program_, lines.size())), kPurple);

  // Further removals add up; the pane never holds more than its bound.
  for (int listing = 4; listing <= 9; ++listing) {
    ASSERT_TRUE(RunCommand(program_, cmAskCalculate)) << listing;
    lines = PaneLines(program_);
    EXPECT_LE(lines.size(), static_cast<size_t>(kPaneLines)) << listing;
    EXPECT_EQ(Count(lines, total) * kResultLines + 1, lines.size()) << listing;
  }
  EXPECT_EQ(lines[0], "[" + std::to_string(9 * kResultLines - (lines.size() - 1)) +
                          "] earlier line(s) have been removed: the pane keeps at most [6000] lines.");
  EXPECT_TRUE(Answers(program_, 10'000));
}

// A Count over 6,333 years skipping one holiday a year lists its 6,333 dates three times:
// the first list takes what the result keeps, the later ones keep their first line, the
// left-out line and their last lines, so the totals stay.
TEST_F(ReportPaneBounds, ACountBeyondAResultsBoundKeepsItsTotals) {
  const std::string config = program_.Base() + "Config", file = config + "\\Holiday.INI";
  CreateDirectoryA(config.c_str(), nullptr);
  const std::string holiday = "[Holiday 1]\r\nHolidayEnabled=1\r\nHolidayType=2\r\nMonthOfYear=0\r\nDayOfMonth=1\r\n";
  HANDLE written = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD count = 0;
  WriteFile(written, holiday.data(), static_cast<DWORD>(holiday.size()), &count, nullptr);
  CloseHandle(written);
  HWND countPage = GetParent(GetParent(ChildWithText(program_.Window(), "Button", "Saturdays")));
  const std::vector<HWND> pickers = Descendants(countPage, "SysDateTimePick32");
  ASSERT_EQ(pickers.size(), 2u);
  program_.SetPickerTime(pickers[0], MakeSystemTime(2026, 12, 13, 0, 0, 0));
  program_.SetPickerTime(pickers[1], MakeSystemTime(8359, 12, 6, 0, 0, 0));
  SendMessageA(ChildWithText(program_.Window(), "Button", "Holidays"), BM_SETCHECK, BST_CHECKED, 0);

  ASSERT_TRUE(RunCommand(program_, cmCountCalculate));
  const std::vector<std::string> lines = PaneLines(program_);
  DeleteFileA(file.c_str());
  RemoveDirectoryA(config.c_str());
  EXPECT_GE(lines.size(), static_cast<size_t>(kResultLines));
  EXPECT_LT(lines.size(), static_cast<size_t>(kResultLines + 25));
  EXPECT_EQ(lines[0], "[6333] Holiday(s) before process!");
  EXPECT_EQ(lines[1], "1/1/2027");
  EXPECT_EQ(Count(lines, "[6333] Holiday(s) after duplicated dates are removed!"), 1u);
  EXPECT_EQ(Count(lines, "The holiday(s) have been skipped: "), 1u);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(lines[lines.size() - 3].ends_with("January 1, 8359 ")) << lines[lines.size() - 3];
  EXPECT_TRUE(lines[lines.size() - 2].starts_with("Total [6333] holiday(s) have been skipped."))
      << lines[lines.size() - 2];
  EXPECT_EQ(lines.back(), kDashes);
}

// Before, the pane's Clear left the heap so that each long listing after it took longer
// (3.5 s, 32 s, 49 s, then over ten minutes) and kept 30 MB more after every Clear.
TEST_F(ReportPaneBounds, ListingsAfterClearAreWholeAndLeaveTheMemoryAsTheFirstDid) {
  ASSERT_TRUE(RunCommand(program_, cmClear));
  const double empty = WorkingSetMB(program_);
  for (int round = 1; round <= 4; ++round) {
    ASSERT_TRUE(RunCommand(program_, cmAskCalculate)) << round;
    EXPECT_EQ(PaneLines(program_).size(), static_cast<size_t>(kResultLines)) << round;
    ASSERT_TRUE(RunCommand(program_, cmClear)) << round;
    EXPECT_EQ(PaneLines(program_), std::vector<std::string>{""}) << round;
    EXPECT_TRUE(Answers(program_, 10'000)) << round;
    EXPECT_LT(WorkingSetMB(program_), empty + 15) << round;
  }
}
