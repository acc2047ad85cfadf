#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramKeys.h"
#include "QuilloryCommands.h"
#include "HolidayWindows.h"
#include "RunningProgram.h"
#include "UserInput.h"
#include "platform/io/ProfileFunctionsOracle.h"

// The real program's holiday dialogs, driven by keys, on a holiday file that another
// process holds open without sharing, that another program changes while a dialog shows
// it, or that is very long.
namespace {

// Another process that holds the file open with the share mode until Release.
class THeldFile {
 public:
  explicit THeldFile(const std::string& path, DWORD share = 0) {
    const std::string name = "QuilloryFileLocker" + std::to_string(GetCurrentProcessId());
    held_ = CreateEventA(nullptr, TRUE, FALSE, (name + ".held").c_str());
    release_ = CreateEventA(nullptr, TRUE, FALSE, (name + ".release").c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string command = "\"" FILE_LOCKER_EXE "\" \"" + path + "\" " + name + " " + std::to_string(share);
    if (!CreateProcessA(FILE_LOCKER_EXE, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process_))
      return;
    const HANDLE waits[] = {held_, process_.hProcess};
    holding_ = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
  }
  ~THeldFile() {
    Release();
    if (process_.hProcess) {
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    CloseHandle(held_);
    CloseHandle(release_);
  }
  THeldFile(const THeldFile&) = delete;
  THeldFile& operator=(const THeldFile&) = delete;

  bool Holding() const { return holding_; }
  // Lets go of the file; true once the other process has closed it.
  bool Release() {
    SetEvent(release_);
    holding_ = false;
    return !process_.hProcess || WaitForSingleObject(process_.hProcess, 30000) == WAIT_OBJECT_0;
  }

 private:
  HANDLE held_, release_;
  PROCESS_INFORMATION process_{};
  bool holding_ = false;
};

// A second Quillory beside the first: its copy in the folder "Bin2" of the same base folder
// keeps its holidays in the same file.
class TSecondProgram {
 public:
  explicit TSecondProgram(const std::string& base) : exe_(base + "Bin2\\Quillory.exe") {
    CreateDirectoryA((base + "Bin2").c_str(), nullptr);
    CopyFileA(QUILLORY_EXE, exe_.c_str(), FALSE);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string command = "\"" + exe_ + "\"";
    if (CreateProcessA(exe_.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_))
      window_ = WaitForWindow(process_.dwProcessId, "Quillory");
  }
  ~TSecondProgram() {
    if (process_.hProcess) {
      if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
      if (WaitForSingleObject(process_.hProcess, 10000) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    for (int i = 0; i < 50 && !DeleteFileA(exe_.c_str()); ++i) Sleep(100);
    RemoveDirectoryA(exe_.substr(0, exe_.rfind('\\')).c_str());
  }
  TSecondProgram(const TSecondProgram&) = delete;
  TSecondProgram& operator=(const TSecondProgram&) = delete;

  HWND Window() const { return window_; }
  DWORD ProcessId() const { return process_.dwProcessId; }
  HANDLE Process() const { return process_.hProcess; }

 private:
  std::string exe_;
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

// The width of the text in the list's own font, as the list measures it.
int StringWidth(HANDLE process, HWND list, const std::string& text) {
  void* remote = VirtualAllocEx(process, nullptr, text.size() + 1, MEM_COMMIT, PAGE_READWRITE);
  WriteProcessMemory(process, remote, text.c_str(), text.size() + 1, nullptr);
  const int width = static_cast<int>(SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(remote)));
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  return width;
}

// What a cell or header needs besides its text: the list's and the header's margins.
constexpr int kCellMargins = 12;

// Every column at least as wide as its longest text, header included (rows: those looked
// at), and the columns within the list's width, beside the vertical scroll bar when the
// rows need one: no horizontal scroll bar.
void ExpectEveryColumnShowsItsLongestText(HANDLE process, HWND list, const std::vector<int>& rows, bool scrolls) {
  const char* headers[] = {"No.", "Name", "Recurrence Pattern", "Enabled"};
  for (int column = 0; column < 4; ++column) {
    std::string longest = headers[column];
    int needed = StringWidth(process, list, longest);
    for (int row : rows) {
      const std::string text = ItemText(process, list, row, column);
      if (const int width = StringWidth(process, list, text); width > needed) {
        needed = width;
        longest = text;
      }
    }
    EXPECT_GE(SendMessageA(list, LVM_GETCOLUMNWIDTH, column, 0), needed + kCellMargins)
        << "column " << column << " cuts \"" << longest << "\"";
  }
  const LONG style = GetWindowLongA(list, GWL_STYLE);
  EXPECT_EQ((style & WS_VSCROLL) != 0, scrolls) << "the vertical scroll bar";
  EXPECT_FALSE(style & WS_HSCROLL) << "the columns fit";
}

// "Holiday k" sections with six keys each, as the dialogs write them.
std::string HolidaySections(int count) {
  const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                          "July",    "August",   "September", "October", "November", "December"};
  std::string text;
  for (int k = 1; k <= count; ++k)
    text += "[Holiday " + std::to_string(k) + "]\r\nHolidayName=Day " + std::to_string(k) +
            "\r\nHolidayEnabled=" + (k % 5 ? "1" : "0") + "\r\nHolidayType=2\r\nMonthOfYear=" +
            std::to_string(k % 12) + "\r\nDayOfMonth=" + std::to_string(1 + k % 28) + "\r\nHolidayRPDesc=Every " +
            months[k % 12] + " " + std::to_string(1 + k % 28) + "\r\n";
  return text;
}

class HolidayFileInUseTest : public THolidayFileFixture {};

}  // namespace

// Held by another program, the file is said to be unreadable, with the system's reason;
// a new holiday typed meanwhile is kept in its dialog until the file can be read, and then
// takes a section the file does not hold.
TEST_F(HolidayFileInUseTest, AFileHeldByAnotherProgramIsSaidUnreadableAndNoEntryIsReplaced) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  const std::string holidays =
      "[Holiday 1]\r\nHolidayName=Christmas Day\r\nHolidayEnabled=1\r\nHolidayType=2\r\nMonthOfYear=11\r\n"
      "DayOfMonth=25\r\nHolidayRPDesc=Every December 25\r\n"
      "[Holiday 2]\r\nHolidayName=Boxing Day\r\nHolidayEnabled=1\r\nHolidayType=2\r\nMonthOfYear=11\r\n"
      "DayOfMonth=26\r\nHolidayRPDesc=Every December 26\r\n";
  const std::string file = WriteHolidayFile(program, holidays);
  const std::string unreadable = "Unable to read \"" + file + "\". " + SystemReason(ERROR_SHARING_VIOLATION);
  THeldFile held(file);
  ASSERT_TRUE(held.Holding());
  const DWORD id = program.ProcessId();

  // A Count that skips holidays says so too, where it once counted as if there were none.
  SendMessageA(ChildWithText(program.Window(), "Button", "Holidays"), BM_SETCHECK, BST_CHECKED, 0);
  PostMessageA(program.Window(), WM_COMMAND, cmCountCalculate, 0);
  const std::string warning = AnswerBox(id, "Warning");
  EXPECT_NE(warning.find("Fail to calculate!\r\nReason: " + unreadable), std::string::npos) << warning;

  PostMessageA(program.Window(), WM_COMMAND, cmHolidays, 0);
  EXPECT_EQ(AnswerBox(id, "Error"), "Fail to read the holidays.\r" + unreadable);
  HWND management = WaitForWindow(id, "Holiday Management");
  ASSERT_TRUE(management);
  SetForegroundWindow(management);
  EXPECT_EQ(ItemCount(ListOf(management)), 0);

  HWND entry = OpenEntry(id, management, 'A');
  ASSERT_TRUE(entry);
  Type("PARADE");
  Press({VK_RETURN});
  EXPECT_EQ(AnswerBox(id, "Error"), "Fail to save the holiday.\r" + unreadable);
  EXPECT_TRUE(IsWindowVisible(entry));
  EXPECT_EQ(FileText(file), "") << "still held";

  ASSERT_TRUE(held.Release());
  SetForegroundWindow(entry);
  Press({VK_RETURN});
  ASSERT_TRUE(WaitUntilGone(entry));
  Settle(management);
  EXPECT_EQ(ItemCount(ListOf(management)), 3);
  const std::string text = FileText(file);
  EXPECT_EQ(text.substr(0, holidays.size()), holidays);
  const std::string added = "[Holiday 3]\r\nHolidayName=parade\r\nHolidayEnabled=1\r\nHolidayType=2\r\n";
  EXPECT_EQ(text.substr(holidays.size(), added.size()), added);
  EXPECT_EQ(std::count(text.begin(), text.end(), '['), 3);
  PostMessageA(management, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntilGone(management));
  EXPECT_TRUE(program.Close());
}

// Another program adds and changes holidays while the dialogs show the file as it was: a
// new holiday takes a section that is free when it is written, and neither a save nor a
// delete writes over a section changed since the dialog read it.
TEST_F(HolidayFileInUseTest, ChangesByAnotherProgramWhileADialogShowsTheFileAreNeverWrittenOver) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  const std::string file = WriteHolidayFile(program, HolidaySections(3));
  const DWORD id = program.ProcessId();
  HWND management = OpenManagement(program);
  ASSERT_TRUE(management);
  EXPECT_EQ(ItemCount(ListOf(management)), 3);

  WritePrivateProfileStringA("Holiday 4", "HolidayName", "Theirs", file.c_str());
  HWND entry = OpenEntry(id, management, 'A');
  ASSERT_TRUE(entry);
  Type("MINE");
  Press({VK_RETURN});
  ASSERT_TRUE(WaitUntilGone(entry));
  EXPECT_EQ(ProfileString(file, "Holiday 4", "HolidayName"), "Theirs");
  EXPECT_EQ(ProfileString(file, "Holiday 5", "HolidayName"), "mine");

  // The first row is selected; its entry is opened, then changed by the other program.
  Settle(management);
  EXPECT_EQ(ItemCount(ListOf(management)), 5);
  entry = OpenEntry(id, management, 'E');
  ASSERT_TRUE(entry);
  WritePrivateProfileStringA("Holiday 1", "HolidayName", "Renamed elsewhere", file.c_str());
  Type("EDITED");
  Press({VK_RETURN});
  EXPECT_EQ(AnswerBox(id, "Error"),
            "Fail to save the holiday.\r[Holiday 1] was changed by another program after it was opened here, and is "
            "kept as it is now.\rCancel, then edit it again.");
  EXPECT_TRUE(IsWindowVisible(entry));
  SetForegroundWindow(entry);
  Press({VK_ESCAPE});
  ASSERT_TRUE(WaitUntilGone(entry));
  EXPECT_EQ(ProfileString(file, "Holiday 1", "HolidayName"), "Renamed elsewhere");

  Settle(management);
  EXPECT_EQ(ItemText(program.Process(), ListOf(management), 0, 1), "Renamed elsewhere");
  WritePrivateProfileStringA("Holiday 1", "HolidayName", "Renamed again", file.c_str());
  SetForegroundWindow(management);
  Press({VK_DELETE});
  HWND confirm = WaitForBox(id, "Confirm");
  ASSERT_TRUE(confirm);
  Press({'Y'});
  EXPECT_EQ(AnswerBox(id, "Error"),
            "Fail to delete the holiday.\r[Holiday 1] was changed by another program after it was listed here, and "
            "is kept.");
  EXPECT_EQ(ProfileString(file, "Holiday 1", "HolidayName"), "Renamed again");

  // Listed as it is now, it can be deleted.
  Settle(management);
  SetForegroundWindow(management);
  Press({VK_DELETE});
  ASSERT_TRUE(WaitForBox(id, "Confirm"));
  Press({'Y'});
  Settle(management);
  EXPECT_EQ(ProfileString(file, "Holiday 1", "HolidayName"), "(none)");
  EXPECT_EQ(ItemCount(ListOf(management)), 4);
  PostMessageA(management, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntilGone(management));
  EXPECT_TRUE(program.Close());
}

// Two Quillory processes show the same file: what the second adds does not take the section
// the first has taken meanwhile.
TEST_F(HolidayFileInUseTest, TwoProgramsAddingToOneFileKeepBothHolidays) {
  RunningProgram first(false);
  ASSERT_TRUE(first.Window());
  const std::string file = WriteHolidayFile(first, HolidaySections(3));
  TSecondProgram second(first.Base());
  ASSERT_TRUE(second.Window());
  const struct {
    DWORD processId;
    HWND management;
    const char* typed;
    int listedAfter;  // the rows listed after its own save
  } programs[] = {{first.ProcessId(), OpenManagement(first), "FIRST", 4},
                  {second.ProcessId(), OpenManagement(second), "SECOND", 5}};
  // Side by side, so that a click reaches the one it is meant for.
  int left = 0;
  for (const auto& program : programs) {
    ASSERT_TRUE(program.management);
    ASSERT_EQ(ItemCount(ListOf(program.management)), 3);
    SetWindowPos(program.management, nullptr, left, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    left += GetSystemMetrics(SM_CXSCREEN) / 2;
  }
  for (const auto& program : programs) {
    SCOPED_TRACE(program.typed);
    ClickAt(ChildWithText(program.management, "Button", "&Add..."), 10, 10);
    HWND entry = WaitForWindow(program.processId, "New Holiday Entry");
    ASSERT_TRUE(entry);
    Type(program.typed);
    Press({VK_RETURN});
    ASSERT_TRUE(WaitUntilGone(entry));
  }
  EXPECT_EQ(ProfileString(file, "Holiday 4", "HolidayName"), "first");
  EXPECT_EQ(ProfileString(file, "Holiday 5", "HolidayName"), "second");
  for (const auto& program : programs) {
    Settle(program.management);
    EXPECT_EQ(ItemCount(ListOf(program.management)), program.listedAfter);
    PostMessageA(program.management, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntilGone(program.management));
  }
}

// Another program keeps the file open, sharing it for reading and writing but not for its
// replacement: a save says why it failed, leaves the file as it was and no new file beside
// it, keeps the entry, and succeeds once the file is let go.
TEST_F(HolidayFileInUseTest, AFileKeptOpenByAnotherProgramIsNotReplacedAndTheSaveSaysWhy) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  const std::string file = WriteHolidayFile(program, HolidaySections(2));
  const DWORD id = program.ProcessId();
  HWND management = OpenManagement(program);
  ASSERT_TRUE(management);
  THeldFile held(file, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(held.Holding());
  HWND entry = OpenEntry(id, management, 'E');
  ASSERT_TRUE(entry);
  Type("KEPT");
  Press({VK_RETURN});
  const std::string message = AnswerBox(id, "Error");
  const std::string prefix = "Fail to save the holiday.\rUnable to write to \"" + file + "\". ";
  EXPECT_EQ(message.substr(0, prefix.size()), prefix);
  const std::string reason = message.substr(std::min(prefix.size(), message.size()));
  EXPECT_TRUE(reason == SystemReason(ERROR_ACCESS_DENIED) || reason == SystemReason(ERROR_SHARING_VIOLATION)) << reason;
  EXPECT_EQ(FileText(file), HolidaySections(2));
  EXPECT_EQ(FilesIn(config_), std::vector<std::string>{"Holiday.INI"});
  EXPECT_TRUE(IsWindowVisible(entry));

  ASSERT_TRUE(held.Release());
  SetForegroundWindow(entry);
  Press({VK_RETURN});
  ASSERT_TRUE(WaitUntilGone(entry));
  Settle(management);
  EXPECT_EQ(ProfileString(file, "Holiday 1", "HolidayName"), "kept");
  EXPECT_EQ(ItemText(program.Process(), ListOf(management), 0, 1), "kept");
  PostMessageA(management, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntilGone(management));
  EXPECT_TRUE(program.Close());
}

// Two Quillory processes show the same file; one deletes a holiday that the other has open
// for editing. Saved there, the holiday stays deleted: the save says so, and Cancel lists
// the file as it is.
TEST_F(HolidayFileInUseTest, AHolidayDeletedInOneProgramStaysDeletedWhenTheOtherSavesIt) {
  RunningProgram first(false);
  ASSERT_TRUE(first.Window());
  const std::string file = WriteHolidayFile(first, HolidaySections(3));
  TSecondProgram second(first.Base());
  ASSERT_TRUE(second.Window());
  HWND deleting = OpenManagement(first);
  ASSERT_TRUE(deleting);
  SetWindowPos(deleting, nullptr, 0, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  HWND editing = OpenManagement(second);
  ASSERT_TRUE(editing);
  SetWindowPos(editing, nullptr, GetSystemMetrics(SM_CXSCREEN) / 2, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

  // The second row, "Holiday 2", opened in the one and deleted in the other.
  ClickRow(second.Process(), ListOf(editing), 1);
  HWND entry = OpenEntry(second.ProcessId(), editing, 'E');
  ASSERT_TRUE(entry);
  ClickRow(first.Process(), ListOf(deleting), 1);
  Press({VK_DELETE});
  ASSERT_TRUE(WaitForBox(first.ProcessId(), "Confirm"));
  Press({'Y'});
  Settle(deleting);
  EXPECT_EQ(ListedNames(first.Process(), ListOf(deleting)), (std::vector<std::string>{"Day 1", "Day 3"}));
  const std::string deleted = FileText(file);
  EXPECT_EQ(deleted.find("[Holiday 2]"), std::string::npos);

  ASSERT_TRUE(BringToFront(entry));
  Type("SAVED");
  Press({VK_RETURN});
  EXPECT_EQ(AnswerBox(second.ProcessId(), "Error"),
            "Fail to save the holiday.\r[Holiday 2] was deleted by another program after it was opened here, and "
            "stays deleted.\rCancel, then add it again to keep it.");
  EXPECT_EQ(FileText(file), deleted);
  EXPECT_TRUE(IsWindowVisible(entry));
  ClickAt(ChildWithText(entry, "Button", "Cancel"), 10, 10);
  ASSERT_TRUE(WaitUntilGone(entry));
  Settle(editing);
  EXPECT_EQ(ListedNames(second.Process(), ListOf(editing)), (std::vector<std::string>{"Day 1", "Day 3"}));
  for (HWND management : {deleting, editing}) {
    PostMessageA(management, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntilGone(management));
  }
}

// A one-off holiday without its date falls on today: a Count lists it without a warning,
// and its entry opens on today's date.
TEST_F(HolidayFileInUseTest, AOneOffHolidayWithoutADateIsToday) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  WriteHolidayFile(program, "[Holiday 1]\r\nHolidayName=Moon\r\nHolidayEnabled=1\r\nHolidayType=4\r\n");
  const DWORD id = program.ProcessId();
  SYSTEMTIME today;
  GetLocalTime(&today);
  char shortDate[64] = {};
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &today, nullptr, shortDate, sizeof shortDate);

  HWND countPage = GetParent(GetParent(ChildWithText(program.Window(), "Button", "Saturdays")));
  const std::vector<HWND> pickers = Descendants(countPage, "SysDateTimePick32");
  ASSERT_EQ(pickers.size(), 2u);
  for (HWND picker : pickers) program.SetPickerTime(picker, MakeSystemTime(today.wYear, today.wMonth, today.wDay, 0, 0, 0));
  for (const char* box : {"Holidays", "Start date", "End date"})
    SendMessageA(ChildWithText(program.Window(), "Button", box), BM_SETCHECK, BST_CHECKED, 0);
  program.Command(cmClear);
  PostMessageA(program.Window(), WM_COMMAND, cmCountCalculate, 0);
  Settle(program.Window());
  for (HWND window : VisibleWindowsOf(id)) EXPECT_NE(WindowText(window), "Warning");
  const std::string listed = std::string("[1] Holiday(s) before process!\n") + shortDate + "\n";
  EXPECT_EQ(PaneText(program.Find("RichEdit20A")).substr(0, listed.size()), listed);

  HWND management = OpenManagement(program);
  ASSERT_TRUE(management);
  HWND entry = OpenEntry(id, management, 'E');
  ASSERT_TRUE(entry);
  for (HWND window : VisibleWindowsOf(id)) EXPECT_NE(WindowText(window), "Error");
  const std::vector<HWND> entryPickers = Descendants(entry, "SysDateTimePick32");
  ASSERT_EQ(entryPickers.size(), 1u);
  const SYSTEMTIME shown = program.PickerTime(entryPickers[0]);
  EXPECT_EQ(shown.wYear * 10000 + shown.wMonth * 100 + shown.wDay, today.wYear * 10000 + today.wMonth * 100 + today.wDay);
  SetForegroundWindow(entry);
  Press({VK_ESCAPE});
  ASSERT_TRUE(WaitUntilGone(entry));
  PostMessageA(management, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntilGone(management));
  EXPECT_TRUE(program.Close());
}

// Ten and more holidays, and a file of 100,002 lines: every holiday is listed, every
// column shows its longest text, beside the vertical scroll bar too, and a Count reads
// them all.
TEST_F(HolidayFileInUseTest, LongListsShowEveryColumnWholeAndAreCounted) {
  const struct {
    int count;
    bool scrolls;  // more rows than the list shows
  } cases[] = {{12, false}, {20, true}, {16667, true}};
  for (const auto [count, scrolls] : cases) {
    SCOPED_TRACE(count);
    RunningProgram program(false);
    ASSERT_TRUE(program.Window());
    WriteHolidayFile(program, HolidaySections(count));
    HWND management = OpenManagement(program);
    ASSERT_TRUE(management);
    HWND list = ListOf(management);
    ASSERT_EQ(ItemCount(list), count);
    EXPECT_EQ(ItemText(program.Process(), list, count - 1, 0), "Holiday " + std::to_string(count));
    std::vector<int> rows;
    for (int row = 0; row < count; ++row)
      if (row < 50 || row >= count - 50) rows.push_back(row);
    ExpectEveryColumnShowsItsLongestText(program.Process(), list, rows, scrolls);
    PostMessageA(management, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntilGone(management));

    // Each holiday falls once in 2024.
    HWND countPage = GetParent(GetParent(ChildWithText(program.Window(), "Button", "Saturdays")));
    const std::vector<HWND> pickers = Descendants(countPage, "SysDateTimePick32");
    ASSERT_EQ(pickers.size(), 2u);
    program.SetPickerTime(pickers[0], MakeSystemTime(2024, 1, 1, 0, 0, 0));
    program.SetPickerTime(pickers[1], MakeSystemTime(2024, 12, 31, 0, 0, 0));
    for (const char* box : {"Holidays", "Start date", "End date"})
      SendMessageA(ChildWithText(program.Window(), "Button", box), BM_SETCHECK, BST_CHECKED, 0);
    program.Command(cmClear);
    program.Command(cmCountCalculate);
    const std::string report = PaneText(program.Find("RichEdit20A"));
    // Every fifth holiday is disabled.
    const std::string expected = "[" + std::to_string(count - count / 5) + "] Holiday(s) before process!";
    EXPECT_EQ(report.substr(0, expected.size()), expected);
    EXPECT_TRUE(program.Close());
  }
}
