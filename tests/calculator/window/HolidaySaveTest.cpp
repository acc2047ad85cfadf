#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "HolidayWindows.h"
#include "RunningProgram.h"
#include "UserInput.h"
#include "platform/io/ProfileFunctionsOracle.h"

// What the real program's holiday saves leave in the file, driven by keys and clicks.
namespace {

class HolidaySaveTest : public THolidayFileFixture {};

// The first [Holiday 1] of each file holds what the entry dialog writes back with a new
// name; around it, what other tools and people put in holiday files.
std::vector<std::string> OddHolidayFiles() {
  const std::string comment = ";" + std::string(100000, 'x');
  const std::string crLf =
      "; Holidays of the harbour office\r\n\r\n"
      "[Holiday 1]\r\nHolidayName=Harbour Day\r\n; set by the office\r\n" + comment +
      "\r\nHolidayEnabled=1\r\nHolidayType=2\r\nMonthOfYear=0\r\nMonthOfYear=5\r\nDayOfMonth=1\r\n"
      "Remark=not one of ours\r\nHolidayRPDesc=Every January 1\r\n\r\n"
      "[Holiday 2]\r\nHolidayName=Two\r\n\r\n"
      "; the older copy\r\n[Holiday 1]\r\nHolidayName=Shadow\r\nHolidayEnabled=0\r\nHolidayType=2\r\n"
      "MonthOfYear=3\r\nDayOfMonth=4\r\n";
  std::string lf;
  for (const char c : crLf)
    if (c != '\r') lf += c;
  lf.pop_back();  // no line end after the last line
  return {crLf, lf,
          "\xef\xbb\xbf; \xe4\xb8\xad\xe6\x96\x87\r\n[Holiday 1]\r\nHolidayName=F\xc3\xaate\r\nHolidayType=2\r\n"
          "  Note = \xe2\x82\xac  \r\n"};
}

// Edit "Holiday 1", type a new name, Ok; then Del, Yes. After each, the file holds what the
// profile functions make of the same keys written into a copy of it, and of that section
// erased, and the lines the program did not change are as they were.
TEST_F(HolidaySaveTest, AnEditAndADeleteOfAnOddFileLeaveWhatTheProfileFunctionsLeave) {
  const std::vector<std::pair<const char*, const char*>> saved = {
      {"HolidayName", "renamed"}, {"HolidayEnabled", "1"},  {"HolidayType", "2"},
      {"MonthOfYear", "0"},       {"DayOfMonth", "1"},      {"HolidayRPDesc", "Every January 1"}};
  for (const std::string& odd : OddHolidayFiles()) {
    SCOPED_TRACE(odd.substr(0, 60));
    RunningProgram program(false);
    ASSERT_TRUE(program.Window());
    const std::string file = WriteHolidayFile(program, odd), theirs = config_ + "\\Theirs.INI";
    const DWORD id = program.ProcessId();
    HWND management = OpenManagement(program);
    ASSERT_TRUE(management);
    HWND entry = OpenEntry(id, management, 'E');
    ASSERT_TRUE(entry);
    Type("RENAMED");
    Press({VK_RETURN});
    ASSERT_TRUE(WaitUntilGone(entry));
    Settle(management);
    const std::string edited = FileText(file);
    WriteFileText(theirs, odd);
    for (const auto& [key, value] : saved) WritePrivateProfileStringA("Holiday 1", key, value, theirs.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, theirs.c_str());
    EXPECT_EQ(AsTheProfileFunctionsWriteIt(edited), AsTheProfileFunctionsWriteIt(FileText(theirs)));
    EXPECT_TRUE(KeepsAllLinesButAtMost(saved.size() + 1, odd, edited)) << edited.substr(0, 300);

    ASSERT_TRUE(BringToFront(management));
    Press({VK_DELETE});
    ASSERT_TRUE(WaitForBox(id, "Confirm"));
    Press({'Y'});
    Settle(management);
    const std::string deleted = FileText(file);
    WritePrivateProfileStringA("Holiday 1", nullptr, nullptr, theirs.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, theirs.c_str());
    EXPECT_EQ(AsTheProfileFunctionsWriteIt(deleted), AsTheProfileFunctionsWriteIt(FileText(theirs)));
    EXPECT_TRUE(IsWithoutOneRunOfLines(edited, deleted)) << deleted.substr(0, 300);
    DeleteFileA(theirs.c_str());
    PostMessageA(management, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntilGone(management));
    EXPECT_TRUE(program.Close());
  }
}

// The day-of-month field of the pattern row "Every".
HWND DayOfMonthField(HWND entry) {
  for (HWND upDown : Descendants(entry, UPDOWN_CLASSA))
    if (HWND buddy = reinterpret_cast<HWND>(SendMessageA(upDown, UDM_GETBUDDY, 0, 0))) return buddy;
  return nullptr;
}

// Add..., a name, the day of the month cleared, Cancel, "Do you want to save?" Yes: the
// warning about the day, and the dialog stays; the day typed, Ok: the holiday is saved and
// listed, though Cancel was pressed on the way.
TEST_F(HolidaySaveTest, ANewHolidaySavedAfterARefusedCancelIsListed) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  const std::string file = WriteHolidayFile(program, "[Holiday 1]\r\nHolidayName=First\r\n");
  const DWORD id = program.ProcessId();
  HWND management = OpenManagement(program);
  ASSERT_TRUE(management);
  HWND entry = OpenEntry(id, management, 'A');
  ASSERT_TRUE(entry);
  Type("FAIR");
  HWND day = DayOfMonthField(entry);
  ASSERT_TRUE(day);
  ClickAt(day, 4, 4);
  Press({VK_END});
  Press({VK_SHIFT, VK_HOME});
  Press({VK_DELETE});
  ClickAt(ChildWithText(entry, "Button", "Cancel"), 10, 10);
  ASSERT_TRUE(WaitForBox(id, "Confirm"));
  Press({'Y'});
  EXPECT_EQ(AnswerBox(id, "Warning"),
            "\"\" in the day of the month is not a number that can be used.\rPlease enter a whole number from 1 to 31, "
            "without separators.");
  EXPECT_TRUE(IsWindowVisible(entry));
  EXPECT_EQ(ProfileString(file, "Holiday 2", "HolidayName"), "(none)");
  ASSERT_TRUE(BringToFront(entry));
  Type("5");
  Press({VK_RETURN});
  ASSERT_TRUE(WaitUntilGone(entry));
  Settle(management);
  EXPECT_EQ(ProfileString(file, "Holiday 2", "DayOfMonth"), "5");
  EXPECT_EQ(ListedNames(program.Process(), ListOf(management)), (std::vector<std::string>{"First", "fair"}));
  PostMessageA(management, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntilGone(management));
  EXPECT_TRUE(program.Close());
}

}  // namespace
