#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "ProgramKeys.h"
#include "QuilloryCommands.h"
#include "RunningProgram.h"
#include "UserInput.h"

// The real program as a new user meets it, through keys and clicks: what is typed goes
// where the focus shows, every window stays on the screen and within reach, and hints
// leave with the control they describe.
namespace {

int SelectedRow(HWND list) {
  return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The visible tooltips of the process that belong to the window.
std::vector<HWND> TipsOf(DWORD processId, HWND owner) {
  std::vector<HWND> tips;
  for (HWND window : VisibleWindowsOf(processId))
    if (ClassOf(window) == TOOLTIPS_CLASSA && GetWindow(window, GW_OWNER) == owner) tips.push_back(window);
  return tips;
}

class WindowConventionsTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveProgramKeys(); }
  void TearDown() override {
    RemoveProgramKeys();
    // The mouse goes back to the screen's corner, out of other tests' windows.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    if (!config_.empty()) {
      DeleteFileA((config_ + "\\Holiday.INI").c_str());
      RemoveDirectoryA(config_.c_str());
      DeleteFileA(config_.c_str());
    }
  }

  // The program's holiday file with three holidays.
  std::string WriteHolidays(const RunningProgram& program) {
    config_ = program.Base() + "Config";
    CreateDirectoryA(config_.c_str(), nullptr);
    const std::string file = config_ + "\\Holiday.INI";
    for (const char* section : {"Holiday 1", "Holiday 2", "Holiday 3"}) {
      WritePrivateProfileStringA(section, "HolidayName", section, file.c_str());
      WritePrivateProfileStringA(section, "HolidayRPDesc", "Every January 1", file.c_str());
    }
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
    return file;
  }

  HWND OpenHolidayManagement(RunningProgram& program) {
    PostMessageA(program.Window(), WM_COMMAND, cmHolidays, 0);
    HWND management = WaitForWindow(program.ProcessId(), "Holiday Management");
    if (management) SetForegroundWindow(management);
    return management;
  }

  std::string config_;
};

}  // namespace

// A search that ends in "not found" gives the keyboard back to the Find dialog: Enter
// there searches again, it never types over the match selected in the report.
TEST_F(WindowConventionsTest, KeysAfterAFindMessageStayInTheFindDialog) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  SetForegroundWindow(program.Window());
  program.Command(cmAddBasic);
  HWND pane = program.Find("RichEdit20A");
  const std::string report = PaneText(pane);
  ASSERT_NE(report.find("Years"), std::string::npos);
  ClickAt(pane, 40, 10);
  Press({VK_CONTROL, VK_HOME});
  Press({VK_CONTROL, 'F'});
  HWND find = WaitForBox(program.ProcessId(), "Find");
  ASSERT_TRUE(find);
  Type("YEARS");
  std::string lower = report;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  size_t matches = 0;
  for (size_t at = lower.find("years"); at != std::string::npos; at = lower.find("years", at + 1)) ++matches;

  for (size_t i = 0; i < matches; ++i) Press({VK_RETURN});
  for (int round = 0; round < 2; ++round) {
    Press({VK_RETURN});
    HWND box = WaitForBox(program.ProcessId(), "Quillory");
    ASSERT_TRUE(box) << "not found, round " << round;
    EXPECT_EQ(GetWindow(box, GW_OWNER), find);
    Press({VK_RETURN});
    ASSERT_TRUE(WaitUntilGone(box));
    Settle(program.Window());
    EXPECT_TRUE(IsChild(find, FocusOf(program.Window()))) << "round " << round;
    EXPECT_EQ(PaneText(pane), report) << "round " << round;
  }
  Press({VK_ESCAPE});
  EXPECT_TRUE(WaitUntilGone(find));
  EXPECT_TRUE(program.Close());
}

// Whatever is typed first replaces the proposed name (new entry) or the stored one (edit).
TEST_F(WindowConventionsTest, TypingInTheHolidayEntryReplacesTheName) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  const std::string file = WriteHolidays(program);
  HWND management = OpenHolidayManagement(program);
  ASSERT_TRUE(management);
  const struct {
    WORD key;
    const char* caption;
    const char* section;
  } cases[] = {{'A', "New Holiday Entry", "Holiday 4"}, {'E', "Edit Holiday Entry", "Holiday 1"}};
  for (const auto& c : cases) {
    Press({VK_MENU, c.key});
    HWND entry = WaitForWindow(program.ProcessId(), c.caption);
    ASSERT_TRUE(entry) << c.caption;
    HWND name = Descendants(entry, "Edit").at(0);
    ASSERT_EQ(FocusOnceAt(entry, name), name);
    Type("NEW YEAR");
    Press({VK_RETURN});
    ASSERT_TRUE(WaitUntilGone(entry)) << c.caption;
    char saved[64] = {};
    GetPrivateProfileStringA(c.section, "HolidayName", "", saved, sizeof saved, file.c_str());
    EXPECT_STREQ(saved, "new year") << c.caption;
  }
  PostMessageA(management, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntilGone(management));
  EXPECT_TRUE(program.Close());
}

// A position stored on a screen that is no longer there (a second monitor unplugged) or
// larger than the screen is moved and cut onto the work area; what fits stays.
TEST_F(WindowConventionsTest, AStoredPositionOffTheScreenOpensTheWindowOnIt) {
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const LONG workWidth = work.right - work.left, workHeight = work.bottom - work.top;
  const struct {
    RECT stored;  // left, top, width, height
    RECT shown;   // left, top, right, bottom
  } cases[] = {
      {{3000, 100, 585, 539}, {work.right - 585, 100, work.right, 639}},
      {{-2500, -900, 585, 539}, {work.left, work.top, work.left + 585, work.top + 539}},
      {{40, 30, 5000, 4000}, {work.left, work.top, work.right, work.bottom}},
      {{40, workHeight - 200, 600, 539}, {40, work.bottom - 539, 640, work.bottom}},
  };
  for (const auto& c : cases) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kPositionKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::pair<const char*, LONG> values[] = {
        {"Left", c.stored.left}, {"Top", c.stored.top}, {"Width", c.stored.right}, {"Height", c.stored.bottom}};
    for (const auto& [name, value] : values)
      RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    RunningProgram program(false);
    ASSERT_TRUE(program.Window());
    RECT shown;
    GetWindowRect(program.Window(), &shown);
    EXPECT_EQ(std::vector<LONG>({shown.left, shown.top, shown.right, shown.bottom}),
              std::vector<LONG>({c.shown.left, c.shown.top, c.shown.right, c.shown.bottom}))
        << "stored at " << c.stored.left << ", " << c.stored.top << " on a work area of " << workWidth << " x "
        << workHeight;
  }
}

// The list has the keyboard from the start and Escape closes the dialog; a right click
// chooses the row its menu acts on, and a deleted row's neighbour takes the selection.
TEST_F(WindowConventionsTest, HolidayManagementAnswersTheKeyboardAndTheRightClickedRow) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  const std::string file = WriteHolidays(program);
  HWND management = OpenHolidayManagement(program);
  ASSERT_TRUE(management);
  HWND grid = Descendants(management, WC_LISTVIEWA).at(0);
  EXPECT_EQ(FocusOnceAt(management, grid), grid);
  Press({VK_RETURN});
  HWND entry = WaitForWindow(program.ProcessId(), "Edit Holiday Entry");
  ASSERT_TRUE(entry) << "Enter in the list edits its row";
  Press({VK_ESCAPE});
  ASSERT_TRUE(WaitUntilGone(entry));

  RECT area;
  GetClientRect(grid, &area);
  ClickAt(grid, 20, area.bottom - 10);  // the empty space under the rows: no row is selected
  Settle(management);
  ASSERT_EQ(SelectedRow(grid), -1);
  RECT row{};
  row.left = LVIR_BOUNDS;
  row = Remote(program.Process(), grid, LVM_GETITEMRECT, 1, row);
  RightClickAt(grid, row.left + 20, (row.top + row.bottom) / 2);
  EXPECT_EQ(SelectedRow(grid), 1);
  Press({'D'});  // "&Del" of the menu
  HWND confirm = WaitForBox(program.ProcessId(), "Confirm");
  ASSERT_TRUE(confirm) << "Del was enabled for the row under the click";
  Press({'Y'});
  ASSERT_TRUE(WaitUntilGone(confirm));
  Settle(management);
  EXPECT_EQ(FileText(file).find("[Holiday 2]"), std::string::npos);
  EXPECT_EQ(SendMessageA(grid, LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(SelectedRow(grid), 1) << "the row after the deleted one";

  Press({VK_ESCAPE});
  EXPECT_TRUE(WaitUntilGone(management));
  EXPECT_TRUE(program.Close());
}

// The arrows stop at the ends of the 32-bit range; over letters they step from the number
// the field held last and show a number again.
TEST_F(WindowConventionsTest, SpinArrowsStopAtTheEndsAndStepFromTheLastNumber) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  SetForegroundWindow(program.Window());
  program.ShowPage(0);
  Settle(program.Window());
  HWND delta = nullptr;
  for (HWND edit : Descendants(program.Page("Basic"), "Edit"))
    if (ControlText(edit) == "7") delta = edit;
  ASSERT_TRUE(delta);
  const struct {
    const char* number;
    const char* typed;
    WORD arrow;
    const char* shown;
  } cases[] = {
      {"2147483647", "", VK_UP, "2147483647"},  {"-2147483648", "", VK_DOWN, "-2147483648"},
      {"2147483646", "", VK_UP, "2147483647"},  {"41", "XY", VK_UP, "42"},
      {"-2147483648", "Q", VK_DOWN, "-2147483648"},
  };
  for (const auto& c : cases) {
    SendMessageA(delta, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.number));
    ClickAt(delta, 5, 5);
    Press({VK_END});
    Type(c.typed);
    Press({c.arrow});
    Settle(program.Window());
    EXPECT_EQ(ControlText(delta), c.shown) << c.number << c.typed;
  }
  EXPECT_TRUE(program.Close());
}

// A save that fails says why, and the entry stays open with what was typed.
TEST_F(WindowConventionsTest, AHolidayThatCannotBeSavedIsKeptWithTheSystemsReason) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  config_ = program.Base() + "Config";
  // A file where the folder belongs: the folder cannot be made.
  CloseHandle(CreateFileA(config_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  HWND management = OpenHolidayManagement(program);
  ASSERT_TRUE(management);
  ASSERT_TRUE(BringToFront(management));
  Press({VK_MENU, 'A'});
  HWND entry = WaitForWindow(program.ProcessId(), "New Holiday Entry");
  ASSERT_TRUE(entry && BringToFront(entry));
  Type("MOON");
  Press({VK_RETURN});
  HWND error = WaitForBox(program.ProcessId(), "Error");
  ASSERT_TRUE(error);
  std::string text;
  for (HWND child : Descendants(error, "Static")) text += WindowText(child);
  char reason[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_PATH_NOT_FOUND, 0, reason,
                 sizeof reason, nullptr);
  std::string expectedReason = reason;
  while (!expectedReason.empty() && std::isspace(static_cast<unsigned char>(expectedReason.back())))
    expectedReason.pop_back();
  EXPECT_NE(text.find("\r" + expectedReason + "\r"), std::string::npos) << text;
  Press({VK_RETURN});
  ASSERT_TRUE(WaitUntilGone(error));
  EXPECT_TRUE(IsWindowVisible(entry));
  EXPECT_EQ(ControlText(Descendants(entry, "Edit").at(0)), "moon");
  PostMessageA(entry, WM_CLOSE, 0, 0);
  HWND question = WaitForBox(program.ProcessId(), "Confirm");
  ASSERT_TRUE(question);
  Press({'N'});
  EXPECT_TRUE(WaitUntilGone(entry));
  PostMessageA(management, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntilGone(management));
  EXPECT_TRUE(program.Close());
}

// A modal box cannot be minimized: the windows it disables would stay out of reach.
TEST_F(WindowConventionsTest, ModalBoxesHaveNoMinimizeButton) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  for (unsigned command : {cmAbout, cmHolidays}) {
    PostMessageA(program.Window(), WM_COMMAND, command, 0);
    HWND box = WaitForWindow(program.ProcessId(), command == cmAbout ? "About Quillory" : "Holiday Management");
    ASSERT_TRUE(box);
    EXPECT_FALSE(IsWindowEnabled(program.Window()));
    EXPECT_EQ(GetWindowLongA(box, GWL_STYLE) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0) << WindowText(box);
    PostMessageA(box, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntilGone(box));
  }
  EXPECT_TRUE(program.Close());
}

// Every letter of a report ends left of the pane's scroll bar, whatever the width: a
// line wraps inside the visible area (a blank may hang at the wrap).
TEST_F(WindowConventionsTest, ReportLinesWrapInsideTheVisiblePane) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  HWND delta = nullptr;
  for (HWND edit : Descendants(program.Page("Basic"), "Edit"))
    if (ControlText(edit) == "7") delta = edit;
  ASSERT_TRUE(delta);
  SendMessageA(delta, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("2900000"));  // long lines of big numbers
  for (int width : {592, 655, 700, 739}) {
    SetWindowPos(program.Window(), nullptr, 0, 0, width, 539, SWP_NOMOVE | SWP_NOZORDER);
    program.Command(cmClear);
    HWND pane = program.Find("RichEdit20A");
    program.Command(cmAddBasic);
    RECT visible;
    GetClientRect(pane, &visible);
    std::string text(SendMessageA(pane, WM_GETTEXTLENGTH, 0, 0) + 1, '\0');
    text.resize(SendMessageA(pane, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    auto lineOf = [&](size_t at) { return SendMessageA(pane, EM_EXLINEFROMCHAR, 0, static_cast<LPARAM>(at)); };
    int right = 0;
    // A letter ends where the next character on its line starts.
    for (size_t at = 0; at + 1 < text.size(); ++at)
      if (!std::isspace(static_cast<unsigned char>(text[at])) && lineOf(at) == lineOf(at + 1))
        right = std::max(right, static_cast<int>(static_cast<short>(LOWORD(SendMessageA(pane, EM_POSFROMCHAR, at + 1, 0)))));
    EXPECT_GT(right, visible.right / 2) << "window width " << width;
    EXPECT_LE(right, visible.right) << "window width " << width;
  }
  EXPECT_TRUE(program.Close());
}

// A tooltip goes when a click on its button opens a dialog, and the main window's status
// bar drops the hint of the button that opened the holiday list.
TEST_F(WindowConventionsTest, HintsGoWhenTheirDialogOpens) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  SetForegroundWindow(program.Window());
  HWND bar = program.Find(STATUSCLASSNAMEA);
  HWND dots = ChildWithText(program.Page("Count"), "Button", "...");
  ASSERT_TRUE(dots);
  for (int x : {4, 8}) MoveMouseTo(dots, x, 6), Settle(program.Window());
  ASSERT_TRUE(SendMessageA(bar, SB_ISSIMPLE, 0, 0)) << "the hint shows";
  ClickAt(dots, 8, 6);
  HWND management = WaitForWindow(program.ProcessId(), "Holiday Management");
  ASSERT_TRUE(management);
  Settle(management);
  EXPECT_FALSE(SendMessageA(bar, SB_ISSIMPLE, 0, 0));

  HWND add = ChildWithText(management, "Button", "&Add...");
  for (int x : {4, 8}) MoveMouseTo(add, x, 6), Settle(management);
  ASSERT_EQ(TipsOf(program.ProcessId(), management).size(), 1u) << "the tip shows";
  ClickAt(add, 8, 6);
  HWND entry = WaitForWindow(program.ProcessId(), "New Holiday Entry");
  ASSERT_TRUE(entry);
  Settle(entry);
  EXPECT_TRUE(TipsOf(program.ProcessId(), management).empty());
  PostMessageA(entry, WM_CLOSE, 0, 0);
  HWND question = WaitForBox(program.ProcessId(), "Confirm");
  ASSERT_TRUE(question);
  Press({'N'});
  ASSERT_TRUE(WaitUntilGone(entry));
  PostMessageA(management, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntilGone(management));
  EXPECT_TRUE(program.Close());
}
