/*
 * End-to-end tests of the built program, run as a separate process that the tests drive from
 * outside with window messages. RunningProgram starts it and finds its controls. The tests set
 * pickers, edits, combos and check boxes, run commands, and read results back from the report
 * pane, the pickers, message boxes, the registry and the log file beside the program. A command
 * whose handler opens a modal box is posted rather than sent, because a sent message would not
 * return until the box closed. The test then polls for the box, reads it and closes it. Two
 * registry helpers read and write the stored window position as four DWORD values under one key.
 */
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "ProgramKeys.h"
#include "RunningProgram.h"
#include "QuilloryCommands.h"
#include "QuilloryVersion.h"
#include "support/FileText.h"

// The program under test runs from a base folder of its own (Base\Bin\Quillory.exe), so
// each test decides whether a read-me lies beside it. The window position lives in the
// registry; every test starts and ends without the program's key.
namespace {

// Fields are listed in the same order as the value names read and written below, so a brace list
// is {height, left, top, width}.
struct StoredPosition {
  int height, left, top, width;
};

// Returns false when the key is missing or any of the four values is absent or not a REG_DWORD;
// the loop still reads the rest after one fails.
bool ReadPosition(StoredPosition& position) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPositionKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool complete = true;
  for (auto [name, value] : {std::pair{"Height", &position.height}, std::pair{"Left", &position.left},
                             std::pair{"Top", &position.top}, std::pair{"Width", &position.width}}) {
    // size is reset for every value because RegQueryValueExA overwrites it with the number of
    // bytes it read.
    DWORD type = 0, size = sizeof(DWORD);
    complete &= RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
                type == REG_DWORD;
  }
  RegCloseKey(key);
  return complete;
}

// An ASSERT failure inside this void helper only returns from the helper; the calling test goes on
// to start the program anyway.
void WritePosition(const StoredPosition& position) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kPositionKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Each value is written as a 4-byte DWORD taken from a copy of the field.
  for (auto [name, value] : {std::pair{"Height", position.height}, std::pair{"Left", position.left},
                             std::pair{"Top", position.top}, std::pair{"Width", position.width}})
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

class QuilloryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveProgramKeys(); }
  void TearDown() override { RemoveProgramKeys(); }
};

// With no stored position the window has the default outer size 585 x 539 and is centred in the
// work area; the margins may differ by one pixel when the free space is odd.
TEST_F(QuilloryWindowTest, FirstStartOpensCentredOnTheCountPageAndStoresThePositionOnClose) {
  RunningProgram program(false);
  ASSERT_NE(program.Window(), nullptr);
  RECT bounds;
  GetWindowRect(program.Window(), &bounds);
  EXPECT_EQ(bounds.right - bounds.left, 585);
  EXPECT_EQ(bounds.bottom - bounds.top, 539);
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_NEAR(bounds.left - work.left, work.right - bounds.right, 1);
  EXPECT_NEAR(bounds.top - work.top, work.bottom - bounds.bottom, 1);

  HWND tabs = program.Find(WC_TABCONTROLA);
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 4);
  // Index 3 of Basic, Compare, Ask, Count is selected at first start, and among the tab control's
  // container children only the Count page is visible.
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(program.TabTexts(tabs), (std::vector<std::string>{"Basic", "Compare", "Ask", "Count"}));
  std::vector<std::string> visible;
  for (HWND page = GetWindow(tabs, GW_CHILD); page; page = GetWindow(page, GW_HWNDNEXT))
    if (IsWindowVisible(page) && ClassOf(page) == kContainerClass) visible.push_back(WindowText(page));
  EXPECT_EQ(visible, std::vector<std::string>{"Count"});

  // Close has to end before the registry is read, since the position is stored as the window
  // closes.
  ASSERT_TRUE(program.Close());
  StoredPosition stored{};
  ASSERT_TRUE(ReadPosition(stored));
  EXPECT_EQ(stored.height, 539);
  EXPECT_EQ(stored.width, 585);
  EXPECT_EQ(stored.left, bounds.left);
  EXPECT_EQ(stored.top, bounds.top);
}

TEST_F(QuilloryWindowTest, NextStartRestoresAChangedPosition) {
  {
    RunningProgram program(false);
    ASSERT_NE(program.Window(), nullptr);
    // Moved and sized without activation; the inner block ends this program so its position is
    // stored before it is read.
    SetWindowPos(program.Window(), nullptr, 40, 30, 640, 600, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(program.Close());
  }
  StoredPosition stored{};
  ASSERT_TRUE(ReadPosition(stored));
  EXPECT_EQ((std::vector<int>{stored.left, stored.top, stored.width, stored.height}),
            (std::vector<int>{40, 30, 640, 600}));

  // The brace order gives height 500, left 70, top 50, width 620, so the next start must place the
  // window at (70, 50) with size 620 x 500.
  WritePosition({500, 70, 50, 620});
  RunningProgram program(false);
  ASSERT_NE(program.Window(), nullptr);
  RECT bounds;
  GetWindowRect(program.Window(), &bounds);
  EXPECT_EQ((std::vector<int>{bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top}),
            (std::vector<int>{70, 50, 620, 500}));
}

TEST_F(QuilloryWindowTest, QuickCommandsChangeOnlyTheFocusedPicker) {
  RunningProgram program(false);
  ASSERT_NE(program.Window(), nullptr);
  // Pickers(false) gives date pickers and Pickers(true) time pickers; the first date picker is the
  // one changed, the second the one that must stay untouched.
  std::vector<HWND> dates = program.Pickers(false), times = program.Pickers(true);
  ASSERT_GE(dates.size(), 7u);
  ASSERT_GE(times.size(), 3u);
  HWND timePicker = times[0], datePicker = dates[0], otherPicker = dates[1];

  struct Case {
    HWND picker;
    SYSTEMTIME before;
    unsigned command;
    WORD hour, minute, second;
  };
  // cmHour1 + 4 is hour 5 and cmMinute1 + 2 is minute 30. An hour command replaces only the hour
  // and a minute command only the minute, so 14:37:12 becomes 05:37:12 or 14:30:12. On a date
  // picker the same holds for its time part, even in the year 1800.
  const Case cases[] = {
      {timePicker, MakeSystemTime(2024, 3, 5, 14, 37, 12), cmHour1 + 4, 5, 37, 12},
      {datePicker, MakeSystemTime(2024, 3, 5, 10, 20, 30), cmHour1 + 4, 5, 20, 30},
      {timePicker, MakeSystemTime(2024, 3, 5, 14, 37, 12), cmMinute1 + 2, 14, 30, 12},
      {datePicker, MakeSystemTime(1800, 1, 1, 10, 20, 30), cmHour1 + 5, 6, 20, 30},
  };
  for (const Case& c : cases) {
    // Reset before each case and checked after it, so any command that changed a picker other than
    // the focused one shows as another year or hour.
    SYSTEMTIME untouched = MakeSystemTime(2020, 1, 2, 3, 4, 5);
    program.SetPickerTime(otherPicker, untouched);
    program.SetPickerTime(c.picker, c.before);
    program.Focus(c.picker);
    program.Command(c.command);
    SYSTEMTIME after = program.PickerTime(c.picker);
    EXPECT_EQ((std::vector<int>{after.wYear, after.wMonth, after.wDay, after.wHour, after.wMinute, after.wSecond}),
              (std::vector<int>{c.before.wYear, c.before.wMonth, c.before.wDay, c.hour, c.minute, c.second}))
        << "command " << c.command;
    SYSTEMTIME other = program.PickerTime(otherPicker);
    EXPECT_EQ((std::vector<int>{other.wYear, other.wHour}), (std::vector<int>{2020, 3}));
  }

  program.SetPickerTime(timePicker, MakeSystemTime(2024, 3, 5, 14, 37, 12));
  program.Focus(timePicker);
  // Today keeps the local date and sets the time to midnight, also on a time picker.
  program.Command(cmToday);
  SYSTEMTIME today = program.PickerTime(timePicker), now;
  GetLocalTime(&now);
  EXPECT_EQ((std::vector<int>{today.wYear, today.wMonth, today.wDay, today.wHour, today.wMinute, today.wSecond}),
            (std::vector<int>{now.wYear, now.wMonth, now.wDay, 0, 0, 0}));

  // With the pane focused the commands leave every picker alone.
  program.SetPickerTime(timePicker, MakeSystemTime(2024, 3, 5, 14, 37, 12));
  program.Focus(program.Find("RichEdit20A"));
  program.Command(cmHour1 + 4);
  EXPECT_EQ(program.PickerTime(timePicker).wHour, 14);
}

// The lines of the report pane, read from the running program.
std::vector<std::string> PaneLines(HWND pane) {
  // One byte more for the terminator WM_GETTEXT writes; the length it returns then trims the
  // string to the text itself.
  std::string text(SendMessageA(pane, WM_GETTEXTLENGTH, 0, 0) + 1, '\0');
  text.resize(SendMessageA(pane, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  // Starts with one line and adds one at each '\r' while dropping '\n', so "\r" and "\r\n" both
  // make one break, an empty pane gives one empty line, and a trailing break gives an empty last
  // line.
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\r') lines.emplace_back();
    else if (c != '\n') lines.back() += c;
  }
  return lines;
}

// First Button descendant whose text matches exactly, '&' included; nullptr when none does.
HWND ButtonWithText(HWND window, const std::string& text) {
  for (HWND button : Descendants(window, "Button"))
    if (WindowText(button) == text) return button;
  return nullptr;
}

// The message box of a failed calculation: its text, after which it is closed.
std::string TakeWarning(DWORD processId) {
  // Up to 200 passes of 20 ms, about 4 s, for a visible window of the process captioned "Warning";
  // the longest Static text in it is taken as the message.
  for (int i = 0; i < 200; ++i) {
    for (HWND window : VisibleWindowsOf(processId)) {
      if (WindowText(window) != "Warning") continue;
      std::string text;
      for (HWND label : Descendants(window, "Static"))
        if (ControlText(label).size() > text.size()) text = ControlText(label);
      // Posted so this thread never waits on the box; then up to 2 s for it to go, and the text is
      // returned whether it went or not.
      PostMessageA(window, WM_COMMAND, IDOK, 0);
      for (int j = 0; j < 100 && IsWindow(window); ++j) Sleep(20);
      return text;
    }
    Sleep(20);
  }
  // A text no expected message equals, so a box that never came fails the caller's comparison.
  return "no warning";
}

// A user's session on the Basic and Compare pages: fields set through their controls,
// buttons pressed, the report read back from the pane.
TEST_F(QuilloryWindowTest, BasicAndCompareWriteTheirReportsAndFailuresChangeNothing) {
  RunningProgram program(false);
  ASSERT_NE(program.Window(), nullptr);
  HWND basic = program.Page("Basic"), compare = program.Page("Compare");
  ASSERT_TRUE(basic && compare);
  // Basic: date, time; Compare: start date, start time, end date, end time.
  std::vector<HWND> pickers = Descendants(basic, "SysDateTimePick32"), comparePickers = Descendants(compare, "SysDateTimePick32");
  pickers.insert(pickers.end(), comparePickers.begin(), comparePickers.end());
  std::vector<HWND> spins = Descendants(compare, "Edit");
  HWND pane = program.Find("RichEdit20A"), delta = Descendants(basic, "Edit").at(0),
       unit = Descendants(basic, "ComboBox").at(0);
  ASSERT_EQ(pickers.size(), 6u);
  // After Compare the seven Compare edits read 0, 0, 0, 785, 6, 15, 15: from 2023-01-15 08:30:15
  // to 2025-03-10 14:45:30 is 731 + 54 = 785 days and 6 h 15 min 15 s.
  ASSERT_EQ(spins.size(), 7u);
  ASSERT_EQ(ControlText(delta), "7");
  const std::vector<HWND> dates{pickers[0], pickers[2], pickers[4]}, times{pickers[1], pickers[3], pickers[5]};

  program.SetPickerTime(dates[0], MakeSystemTime(2024, 1, 31, 0, 0, 0));
  program.SetPickerTime(times[0], MakeSystemTime(2000, 6, 6, 10, 0, 0));
  SendMessageA(delta, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1"));
  // Delta 1 in unit index 1 from 31 January 2024 ends on 29 February, the leap day, 29 days later.
  SendMessageA(unit, CB_SETCURSEL, 1, 0);
  SendMessageA(ButtonWithText(basic, "Add"), BM_CLICK, 0, 0);
  std::vector<std::string> lines = PaneLines(pane);
  // Reports are appended: 13 lines after the first (the trailing break's empty line included) and
  // 26 after the second.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"Formula: End Time = Start Time + Delta",
                                      "Start Time: [Wednesday, January 31, 2024 10:00:00 AM] ",
                                      "End Time:   [Thursday, February 29, 2024 10:00:00 AM] ",
                                      "The duration(delta) is [29] days, [0] hours, [0] minutes and [0] seconds."}));
  EXPECT_EQ(lines[11], "Day 28th: 1, Day 29th: 1, Day 30th: 0, Day 31th: 1");

  // Compare with the later moment as the start; Add then reaches it again from the earlier.
  program.SetPickerTime(dates[1], MakeSystemTime(2025, 3, 10, 0, 0, 0));
  program.SetPickerTime(times[1], MakeSystemTime(2000, 1, 1, 14, 45, 30));
  program.SetPickerTime(dates[2], MakeSystemTime(2023, 1, 15, 0, 0, 0));
  program.SetPickerTime(times[2], MakeSystemTime(2000, 1, 1, 8, 30, 15));
  SendMessageA(ButtonWithText(compare, "&Compare"), BM_CLICK, 0, 0);
  std::vector<std::string> spinTexts;
  for (HWND spin : spins) spinTexts.push_back(ControlText(spin));
  EXPECT_EQ(spinTexts, (std::vector<std::string>{"0", "0", "0", "785", "6", "15", "15"}));
  lines = PaneLines(pane);
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[13], "Formula: Delta = End Time - Start Time");
  // The report puts the earlier moment first whichever picker held it.
  EXPECT_EQ(lines[14], "Start Time: [Sunday, January 15, 2023 8:30:15 AM] ");
  EXPECT_EQ(lines[25], "-----------------------------------------------------------------");

  program.SetPickerTime(dates[1], MakeSystemTime(2023, 1, 15, 0, 0, 0));
  program.SetPickerTime(times[1], MakeSystemTime(2000, 1, 1, 8, 30, 15));
  // Add on the Compare page takes the spins' delta from the 2023 start and writes the result into
  // the end pickers.
  SendMessageA(ButtonWithText(compare, "&Add"), BM_CLICK, 0, 0);
  SYSTEMTIME endDate = program.PickerTime(dates[2]), endTime = program.PickerTime(times[2]);
  EXPECT_EQ((std::vector<int>{endDate.wYear, endDate.wMonth, endDate.wDay, endTime.wHour, endTime.wMinute,
                              endTime.wSecond}),
            (std::vector<int>{2025, 3, 10, 14, 45, 30}));
  // The line count every failure below must leave unchanged.
  const size_t reportLines = PaneLines(pane).size();

  // Too many years or days, and a sign change that overflows: the warning (one wording for
  // the calendar's ends, whichever unit went past them), and nothing else changes.
  struct Failure {
    HWND field;
    const char* value;
    HWND page;
    const char* button;
    const char* reason;
    int unit;
  };
  // One wording for every step past either end of the calendar, whichever field or unit caused it.
  const char* const outside = "Date-time value out of range (1 January 0001 to 31 December 9999)";
  const Failure failures[] = {
      {spins[0], "8000", compare, "&Subtract", outside, 0},
      {spins[0], "-2147483648", compare, "&Subtract", "Integer overflow", 0},
      {delta, "8000", basic, "Add", outside, 0},
      {delta, "3000000", basic, "Add", outside, 3},
  };
  for (const Failure& f : failures) {
    // The unit combo is set for every case, the Compare ones too, so each Basic case runs with its
    // own unit.
    SendMessageA(unit, CB_SETCURSEL, f.unit, 0);
    SendMessageA(f.field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(f.value));
    // Posted: the click's handler shows a modal warning, and a sent click would not return until
    // it closed.
    PostMessageA(ButtonWithText(f.page, f.button), BM_CLICK, 0, 0);
    EXPECT_EQ(TakeWarning(program.ProcessId()),
              std::string("Fail to calculate!\r\nReason: ") + f.reason +
                  "\r\n\r\nPlease enter a smaller value to try.\r\n\r\nPlease take corrective actions and try again! ")
        << f.value;
    // Neither the report nor the end date changed: a failing calculation writes nothing and moves
    // no picker.
    EXPECT_EQ(PaneLines(pane).size(), reportLines);
    SYSTEMTIME after = program.PickerTime(dates[2]);
    EXPECT_EQ((std::vector<int>{after.wYear, after.wMonth, after.wDay}), (std::vector<int>{2025, 3, 10}));
  }
}

// True while the program's GUI thread is in a menu or popup-menu loop; if GetGUIThreadInfo fails,
// flags stay zero and the result is false.
bool InMenuMode(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
  return info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE);
}

TEST_F(QuilloryWindowTest, RightClickOnAPickerOrThePaneOpensItsPopupMenu) {
  RunningProgram program(false);
  ASSERT_NE(program.Window(), nullptr);
  // First a date picker of the Count page, then the report pane.
  for (HWND control : {Descendants(program.Page("Count"), "SysDateTimePick32").at(0), program.Find("RichEdit20A")}) {
    HWND menu = nullptr;
    // Another test's window that takes the activation closes a menu at once: the click is
    // made again then. Up to 5 s each: a loaded machine has taken over 2.
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
      // Down and up are posted straight to the control at client point (4, 4), so no real pointer
      // moves; the popup is then looked for as a visible window of the platform's menu class
      // "#32768".
      PostMessageA(control, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(4, 4));
      PostMessageA(control, WM_RBUTTONUP, 0, MAKELPARAM(4, 4));
      for (int i = 0; i < 250 && !menu; ++i) {
        for (HWND window : VisibleWindowsOf(program.ProcessId()))
          if (ClassOf(window) == "#32768") menu = window;
        if (!menu) Sleep(20);
      }
    }
    EXPECT_NE(menu, nullptr) << ClassOf(control);
    // Escape closes the menu; the menu loop reads the program's thread queue.
    PostThreadMessageA(GetWindowThreadProcessId(program.Window(), nullptr), WM_KEYDOWN, VK_ESCAPE, 0);
    // Escape and WM_CANCELMODE are both posted so the loop ends whichever it takes.
    PostMessageA(program.Window(), WM_CANCELMODE, 0, 0);
    for (int i = 0; i < 500 && menu && IsWindowVisible(menu); ++i) Sleep(20);
    EXPECT_FALSE(menu && IsWindowVisible(menu));
    // The menu loop ends a moment after its window hides: a click posted before then is
    // the loop's, and the next control's menu would never come.
    for (int i = 0; i < 500 && InMenuMode(program.Window()); ++i) Sleep(20);
  }
  EXPECT_TRUE(program.Close());
}

TEST_F(QuilloryWindowTest, ReportPaneShowsTheReadMeWhenPresentAndClearEmptiesIt) {
  // Without a read-me the pane starts empty, with one it has text, and in neither case does a
  // second visible window, a message box, appear.
  for (bool withReadMe : {false, true}) {
    RunningProgram program(withReadMe);
    ASSERT_NE(program.Window(), nullptr);
    HWND pane = program.Find("RichEdit20A");
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(SendMessageA(pane, WM_GETTEXTLENGTH, 0, 0) > 0, withReadMe);
    EXPECT_EQ(VisibleWindowsOf(program.ProcessId()).size(), 1u) << "no message box";
    program.Command(cmClear);
    // The pane is looked up again after Clear, because Clear gives it a new window.
    EXPECT_EQ(SendMessageA(program.Find("RichEdit20A"), WM_GETTEXTLENGTH, 0, 0), 0);
  }
}

// Below its minimum (585 x 400) the window keeps that size, so every field stays in view.
TEST_F(QuilloryWindowTest, ResizeKeepsThePaneBetweenPagesAndStatusBar) {
  RunningProgram program(false);
  ASSERT_NE(program.Window(), nullptr);
  HWND pane = program.Find("RichEdit20A"), tabs = program.Find(WC_TABCONTROLA),
       status = program.Find(STATUSCLASSNAMEA);
  ASSERT_TRUE(pane && tabs && status);
  // 700 x 620 is taken as given, 500 x 300 is held at the 585 x 400 minimum, and 585 x 539 returns
  // to the default size.
  for (SIZE size : {SIZE{700, 620}, SIZE{500, 300}, SIZE{585, 539}}) {
    SetWindowPos(program.Window(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The sent WM_NULL returns only after the program has handled the messages the resize queued,
    // so the layout read next is final.
    SendMessageA(program.Window(), WM_NULL, 0, 0);
    RECT outer;
    GetWindowRect(program.Window(), &outer);
    EXPECT_EQ((std::vector<LONG>{outer.right - outer.left, outer.bottom - outer.top}),
              (std::vector<LONG>{std::max(size.cx, 585L), std::max(size.cy, 400L)}));
    RECT client;
    GetClientRect(program.Window(), &client);
    RECT paneRect = RectIn(pane, program.Window()), tabRect = RectIn(tabs, program.Window()),
         statusRect = RectIn(status, program.Window());
    // The tabs keep a height of 183 pixels at every size, and the pane fills the rest: one pixel
    // in from each side, from the tabs' bottom to the status bar's top.
    EXPECT_EQ(tabRect.bottom - tabRect.top, 183);
    EXPECT_EQ((std::vector<LONG>{paneRect.left, paneRect.top, paneRect.right, paneRect.bottom}),
              (std::vector<LONG>{1, tabRect.bottom, client.right - 1, statusRect.top}))
        << size.cx << " x " << size.cy;
  }
}


// The platform's own long date text (the program shows the weekday with it).
std::string LongDateText(WORD year, WORD month, WORD day) {
  // Midnight of the given day, formatted as the system default locale's long date, the form the
  // expected report text is built from.
  SYSTEMTIME time = MakeSystemTime(year, month, day, 0, 0, 0);
  char text[128] = {};
  GetDateFormatA(LOCALE_SYSTEM_DEFAULT, DATE_LONGDATE, &time, nullptr, text, sizeof text);
  return text;
}



// Texts of every descendant of the class, in the order Descendants gives them.
std::vector<std::string> ChildTexts(HWND window, const std::string& className) {
  std::vector<std::string> texts;
  for (HWND child : Descendants(window, className)) texts.push_back(WindowText(child));
  return texts;
}

TEST_F(QuilloryWindowTest, AskListsTheDaysInThePaneAndTheAboutBoxOpensFromMenuAndImage) {
  RunningProgram program(false);
  ASSERT_NE(program.Window(), nullptr);
  // The range container is found by its caption, spaces included.
  HWND range = ChildWithText(program.Page("Ask"), kContainerClass, " Range ");
  ASSERT_NE(range, nullptr);
  std::vector<HWND> dates = Descendants(range, "SysDateTimePick32");
  ASSERT_EQ(2u, dates.size());
  HWND between = dates[0], andPicker = dates[1], pane = program.Find("RichEdit20A");
  // The range is given end first, 31 December to 1 January; the heading keeps that order while the
  // dates are listed rising from January.
  program.SetPickerTime(between, MakeSystemTime(2024, 12, 31, 8, 0, 0));
  program.SetPickerTime(andPicker, MakeSystemTime(2024, 1, 1, 9, 0, 0));
  SendMessageA(program.AskRowList("last"), CB_SETCURSEL, 4, 0);  // "last" of the monthly row
  program.Command(cmAskCalculate);
  std::string expected = "Between " + LongDateText(2024, 12, 31) + " and " + LongDateText(2024, 1, 1) +
                         ", the following dates are [The last Day], ";
  // 2024 is a leap year, so February's last day is 29: twelve dates, then the total and a rule of
  // 65 dashes.
  const WORD lastDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (WORD month = 1; month <= 12; ++month) expected += "\n" + LongDateText(2024, month, lastDays[month - 1]);
  expected += "\nTotal (12) Dates\n" + std::string(65, '-');
  EXPECT_EQ(expected, PaneText(pane));

  // From the Help menu, closed with Escape.
  PostMessageA(program.Window(), WM_COMMAND, cmAbout, 0);
  HWND about = WaitForWindow(program.ProcessId(), "About Quillory");
  ASSERT_NE(about, nullptr);
  std::vector<std::string> texts = ChildTexts(about, "Static");
  // "Version <major>.<minor> (Build 0.<build>) Build At " from the version macros; the build time
  // after it is not checked.
  const std::string versionLine = "Version " + std::to_string(QUILLORY_VERSION_MAJOR) + "." +
                                  std::to_string(QUILLORY_VERSION_MINOR) + " (Build 0." +
                                  std::to_string(QUILLORY_BUILD_NUMBER) + ") Build At ";
  // True when any Static text of the box starts with the prefix; rfind from position 0 only tests
  // the start.
  auto has = [&](const std::string& prefix) {
    for (const std::string& text : texts)
      if (text.rfind(prefix, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has("Quillory, my work partner."));
  EXPECT_TRUE(has("Quillory(TM)"));
  EXPECT_TRUE(has(versionLine)) << versionLine;
  RECT aboutClient;
  GetClientRect(about, &aboutClient);
  // Each label's right edge, in the box's client coordinates, must not pass the client width, or
  // its text would be cut off.
  for (HWND label : Descendants(about, "Static"))
    EXPECT_LE(RectIn(label, about).right, aboutClient.right) << WindowText(label) << " is not cut off";
  EXPECT_TRUE(has("Copyright (C) 2008-2026 Zorvane"));
  HWND ok = Descendants(about, "Button").at(0);
  EXPECT_EQ("OK", WindowText(ok));
  // A modal box disables its owner until it closes; the second box's close must enable the main
  // window again.
  EXPECT_FALSE(IsWindowEnabled(program.Window())) << "the box is modal";
  // Escape goes to the focused OK button as a key down and up, and the box must close on it.
  PostMessageA(ok, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageA(ok, WM_KEYUP, VK_ESCAPE, 0);
  EXPECT_TRUE(WaitUntilGone(about));

  // From the program image of the Ask page, closed with OK.
  program.ShowPage(2);
  std::vector<HWND> images;
  // The only icon-style Static of the Ask page is the program image; a click on it opens the same
  // box.
  for (HWND stat : Descendants(program.Page("Ask"), "Static"))
    if ((GetWindowLongA(stat, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) images.push_back(stat);
  ASSERT_EQ(1u, images.size());
  PostMessageA(images[0], WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  PostMessageA(images[0], WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  about = WaitForWindow(program.ProcessId(), "About Quillory");
  ASSERT_NE(about, nullptr);
  PostMessageA(Descendants(about, "Button").at(0), BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitUntilGone(about));
  EXPECT_TRUE(IsWindowEnabled(program.Window()));
  EXPECT_TRUE(program.Close());
}

}  // namespace

namespace {



// Whole control text with each '\n' removed, so the expected texts below mark a line break with a
// single '\r'.
std::string LongText(HWND window) {
  std::string text(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0) + 1, '\0');
  text.resize(SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  std::erase(text, '\n');
  return text;
}


size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search restarts one character after each match, so overlapping matches are counted too.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

TEST_F(QuilloryWindowTest, HolidaysAreManagedInTheirDialogsAndSkippedByTheCountPage) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  // The fixture holiday file is copied into Config under the base folder before the dialog opens,
  // and both are removed at the end.
  const std::string config = program.Base() + "Config", file = config + "\\Holiday.INI";
  CreateDirectoryA(config.c_str(), nullptr);
  ASSERT_TRUE(CopyFileA(QUILLORY_FIXTURES "\\Holiday.INI", file.c_str(), FALSE));
  const DWORD id = program.ProcessId();

  // A new entry, "The Last Friday of November", goes to the free section number 2.
  PostMessageA(program.Window(), WM_COMMAND, cmHolidays, 0);
  HWND management = WaitForWindow(id, "Holiday Management");
  ASSERT_TRUE(management);
  // Add opens the entry dialog modally, so its button click is posted.
  PostMessageA(ChildWithText(management, "Button", "&Add..."), BM_CLICK, 0, 0);
  HWND entry = WaitForWindow(id, "New Holiday Entry");
  ASSERT_TRUE(entry);
  SendMessageA(Descendants(entry, "Edit").at(0), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Thanks"));
  SendMessageA(ChildWithText(entry, "Button", "The"), BM_CLICK, 0, 0);
  const std::vector<HWND> combos = Descendants(entry, "ComboBox");
  ASSERT_EQ(combos.size(), 4u);
  // These indices are stored as Instance=4, WeekMask=8 and MonthOfYear=10, described as "The Last
  // Friday of November".
  SendMessageA(combos[1], CB_SETCURSEL, 4, 0);
  SendMessageA(combos[2], CB_SETCURSEL, 8, 0);
  SendMessageA(combos[3], CB_SETCURSEL, 10, 0);
  PostMessageA(ChildWithText(entry, "Button", "Ok"), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntilGone(entry));

  // Deleting asks first; the first row, "Holiday 1", goes.
  PostMessageA(ChildWithText(management, "Button", "&Del"), BM_CLICK, 0, 0);
  HWND confirm = WaitForWindow(id, "Confirm");
  ASSERT_TRUE(confirm);
  // IDYES posted as a command answers the confirmation as its Yes button would.
  PostMessageA(confirm, WM_COMMAND, IDYES, 0);
  ASSERT_TRUE(WaitUntilGone(confirm));
  PostMessageA(ChildWithText(management, "Button", "&Close"), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntilGone(management));
  // The file keeps its line ends and blank lines.
  EXPECT_EQ(FileText(file),
            "[Options]\nKeep=this section\n\n"
            "[Holiday 3]\nHolidayName=Labour Day\nHolidayEnabled=1\nHolidayType=3\nInstance=0\nWeekMask=4\n"
            "MonthOfYear=8\nHolidayRPDesc=The First Monday of September\n"
            "[Holiday 2]\nHolidayName=Thanks\nHolidayEnabled=1\nHolidayType=3\nInstance=4\nWeekMask=8\n"
            "MonthOfYear=10\nHolidayRPDesc=The Last Friday of November\n");

  // Friday 1 November to Monday 2 December 2024, both included, without weekends and
  // holidays: 32 days, 10 weekend days and 29 November.
  HWND countPage = GetParent(GetParent(ChildWithText(program.Window(), "Button", "Saturdays")));
  const std::vector<HWND> pickers = Descendants(countPage, "SysDateTimePick32");
  ASSERT_EQ(pickers.size(), 2u);
  HWND start = pickers[0], end = pickers[1];
  program.SetPickerTime(start, MakeSystemTime(2024, 11, 1, 0, 0, 0));
  program.SetPickerTime(end, MakeSystemTime(2024, 12, 2, 0, 0, 0));
  // Weekends and holidays skipped and both ends counted; the report lists the one holiday before
  // and after duplicate dates are removed.
  for (const char* box : {"Saturdays", "Sundays", "Holidays", "Start date", "End date"})
    SendMessageA(ChildWithText(program.Window(), "Button", box), BM_SETCHECK, BST_CHECKED, 0);
  // Cleared first so the text compared is this report alone.
  program.Command(cmClear);
  program.Command(cmCountCalculate);
  // Clear gives the pane a new window.
  auto paneText = [&] { return LongText(program.Find("RichEdit20A")); };
  EXPECT_EQ(paneText(),
            "[1] Holiday(s) before process!\r11/29/2024\r\r[1] Holiday(s) after duplicated dates are removed!\r"
            "11/29/2024\r\rStart Date: [Friday, November 1, 2024] \rEnd Date:   [Monday, December 2, 2024] \r"
            "The duration(delta) is [32] days.\rDelta(the difference between Start Time & End Time) can also be "
            "converted to one of these time units: \r"
            "Sunday: 5, Monday: 5, Tuesday: 4, Wednesday: 4, Thursday: 4, Friday: 5, Saturday: 5 \r"
            "Weekday: 22, Weekend day: 10 \r\r"
            "The holiday(s) have been skipped: \rFriday, November 29, 2024 \rTotal [1] holiday(s) have been skipped. "
            "Total [10] other day(s) have been skipped. The number of left day(s) is [21].\r" +
                std::string(65, '-'));

  // Ten counted days from 1 November end on Thursday 14 November.
  program.Command(cmClear);
  // Counting from Friday 1 November with the start included and weekends skipped: 1, 4–8 and 11–14
  // November give the tenth day on Thursday 14; the holiday on 29 November lies beyond it.
  program.Command(cmAddDaysToCount);
  const std::string added = paneText();
  EXPECT_EQ(added.substr(0, 23), "Start to calculating...");
  EXPECT_NE(added.find("Calculated successfully!\rAdd days to count[10] to the start date[Friday, November 1, "
                       "2024], and get the end date[Thursday, November 14, 2024], which has skipped the week days "
                       "and holidays you specified."),
            std::string::npos)
      << added;
  SYSTEMTIME found = program.PickerTime(end);
  EXPECT_EQ(found.wYear * 10000 + found.wMonth * 100 + found.wDay, 20241114);

  // Every weekday skipped: eleven counts, then the search gives up and the start stays.
  for (const char* box : {"Mondays", "Tuesdays", "Wednesdays", "Thursdays", "Fridays"})
    SendMessageA(ChildWithText(program.Window(), "Button", box), BM_SETCHECK, BST_CHECKED, 0);
  program.Command(cmClear);
  // With all seven weekdays skipped no day can count: the search writes a "Start Date: " line for
  // each of its 11 spans, then gives up and leaves the start picker at 1 November.
  program.Command(cmSubtractDaysToCount);
  const std::string failed = paneText();
  EXPECT_EQ(Occurrences(failed, "Start Date: "), 11u);
  const std::string gaveUp = "\rThere has no reasonable start date after the end date, please make other selection.";
  EXPECT_EQ(failed.substr(failed.size() - gaveUp.size()), gaveUp);
  found = program.PickerTime(start);
  EXPECT_EQ(found.wYear * 10000 + found.wMonth * 100 + found.wDay, 20241101);

  // A negative count is refused before any search.
  program.Command(cmClear);
  // -1 in the days field; the command is posted since its warning is modal, and the pane stays
  // empty because the refusal comes before any report line.
  SendMessageA(Descendants(countPage, "Edit").at(0), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("-1"));
  PostMessageA(program.Window(), WM_COMMAND, cmAddDaysToCount, 0);
  HWND warning = WaitForWindow(id, "Warning");
  ASSERT_TRUE(warning);
  EXPECT_TRUE(ChildWithText(warning, "Static", "The days to count cannot be negative.\rPlease enter 0 or a larger number."));
  PostMessageA(warning, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitUntilGone(warning));
  EXPECT_EQ(paneText(), "");

  EXPECT_TRUE(program.Close());
  DeleteFileA(file.c_str());
  RemoveDirectoryA(config.c_str());
}

// The exception component started by the program: the Ask page's failure (a week-mask
// list without a selection) reaches the application's exception handler, and the
// component shows its dialog and appends the report to the log beside the program.
TEST_F(QuilloryWindowTest, AnErrorOfTheAskPageIsReportedInTheComponentsDialogAndLog) {
  RunningProgram program(false);
  ASSERT_NE(program.Window(), nullptr);
  const DWORD id = program.ProcessId();
  program.ShowPage(2);
  ASSERT_TRUE(IsWindowVisible(program.Page("Ask")));
  HWND weekMask = program.AskRowList("Monday");
  ASSERT_TRUE(weekMask && IsWindowVisible(weekMask));
  // CB_SETCURSEL with -1 removes the selection, so the week-mask list has none when Ask runs.
  SendMessageA(weekMask, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  PostMessageA(program.Window(), WM_COMMAND, cmAskCalculate, 0);
  HWND dialog = WaitForWindow(id, "Error occurred");
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(ChildWithText(dialog, "Static", "The application has encountered a problem. We are sorry for the "
                                              "inconvenience."));
  ASSERT_TRUE(WaitUntilPainted(dialog));
  // WM_CLOSE ends the component's dialog; no standard "Error" box may follow, so the exception was
  // reported once.
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntilGone(dialog));
  EXPECT_EQ(WaitForWindow(id, "Error"), nullptr) << "no standard message after the component's dialog";

  // The program goes on, and the log names the Ask handler's unit, procedure and line.
  EXPECT_TRUE(IsWindowEnabled(program.Window()));
  // The handling writes the log after the dialog closes: on a loaded machine that has taken
  // over half a minute, so the test waits up to two.
  std::string log;
  // The log is read again on each pass since it is written after the dialog, and the loop ends as
  // soon as it names the Ask handler.
  for (int i = 0; i < 2400 && log.find("ActionAskCalculateExecute") == std::string::npos; ++i, Sleep(50))
    log = ReadFileText(program.Base() + "Bin\\Quillory.vxf");
  // A call-stack row of unit, class, procedure and a line with a bracketed number, fields
  // separated by '|' and padded with spaces; on failure up to 3000 characters from the stack
  // section are printed.
  EXPECT_TRUE(std::regex_search(log, std::regex("\\|QuilloryForm.cpp *\\|TFrmQuillory *\\|ActionAskCalculateExecute *"
                                                "\\|[0-9]+\\[[0-9]+\\]")))
      << log.substr(std::min(log.find("Call Stack Information"), log.size()), 3000);
  EXPECT_NE(log.find("ERangeError"), std::string::npos);
  EXPECT_TRUE(program.Close());
  DeleteFileA((program.Base() + "Bin\\Quillory.vxf").c_str());
}

// The last day of every month the pickers can hold: 98,968 dates in one report, which the
// pane takes and Clear empties (the times are printed, not checked).
TEST_F(QuilloryWindowTest, TheLongestAskReportIsShownAndCleared) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  HWND range = GetParent(ChildWithText(program.Window(), "Static", "Between"));
  std::vector<HWND> dates = Descendants(range, "SysDateTimePick32");
  ASSERT_EQ(dates.size(), 2u);
  // From 14 September 1752 to 31 December 9999: 4 months of 1752 and 8,247 whole years of 12
  // months give 4 + 98,964 = 98,968 last days.
  program.SetPickerTime(dates[0], MakeSystemTime(1752, 9, 14, 0, 0, 0));
  program.SetPickerTime(dates[1], MakeSystemTime(9999, 12, 31, 0, 0, 0));
  SendMessageA(program.AskRowList("last"), CB_SETCURSEL, 4, 0);  // "last" Day of every month
  const DWORD started = GetTickCount();
  program.Command(cmAskCalculate);
  const DWORD shown = GetTickCount();
  const std::string text = PaneText(program.Find("RichEdit20A"));
  const std::string closing = "\n" + LongDateText(9999, 12, 31) + "\nTotal (98968) Dates\n" + std::string(65, '-');
  // Checked first so a short text fails here before the suffix's start position is worked out.
  ASSERT_GE(text.size(), closing.size());
  EXPECT_EQ(text.substr(text.size() - closing.size()), closing);
  const DWORD clearing = GetTickCount();
  program.Command(cmClear);
  const DWORD cleared = GetTickCount();
  EXPECT_EQ(SendMessageA(program.Find("RichEdit20A"), WM_GETTEXTLENGTH, 0, 0), 0);
  std::printf("Ask of 98,968 dates: %.1f s to show %zu characters, %.1f s to clear\n", (shown - started) / 1000.0,
              text.size(), (cleared - clearing) / 1000.0);
  EXPECT_TRUE(program.Close());
}

// Days to count from 0 to the largest number a user can type, into the Count page's search
// in both directions: each ends in a found date, in the page's warnings, or in the refusal
// of a count that leads to no date of the calendar; never in an error report.
TEST_F(QuilloryWindowTest, EveryDaysToCountEndsInADateOrAWarning) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  const DWORD id = program.ProcessId();
  HWND countPage = program.Page("Count");
  const std::vector<HWND> pickers = Descendants(countPage, "SysDateTimePick32");
  ASSERT_EQ(pickers.size(), 2u);
  HWND days = Descendants(countPage, "Edit").at(0);
  // 3,652,058 is the count of days from 1 January 0001 to 31 December 9999; one more is refused
  // before any search.
  const std::string refused = "The days to count cannot be more than 3652058, the days from 1 January 0001 to 31 "
                              "December 9999.\rPlease enter a smaller number.";
  const std::string outside = "Fail to calculate!\r\nReason: Date-time value out of range (1 January 0001 to 31 "
                              "December 9999)\r\n\r\nPlease enter a smaller value to try.\r\n\r\nPlease take "
                              "corrective actions and try again! ";
  // Each case sets both pickers, the two end boxes and the weekend boxes, types the count and runs
  // one command.
  const struct {
    const char* typed;
    unsigned command;
    SYSTEMTIME start, end;
    bool includeStart, includeEnd, skipWeekends;
    int warnings;            // of the expected text; with none, the search runs to its end
    const char* warning;
    const char* paneEnd;     // the pane's last line afterwards ("" when it stays empty)
  } cases[] = {
      {"0", cmAddDaysToCount, MakeSystemTime(2000, 1, 1, 0, 0, 0), MakeSystemTime(2000, 1, 1, 0, 0, 0), false, false,
       false, 0, "", "get the end date[Saturday, January 1, 2000]"},
      {"1", cmAddDaysToCount, MakeSystemTime(2000, 1, 1, 0, 0, 0), MakeSystemTime(2000, 1, 1, 0, 0, 0), false, false,
       false, 0, "", "get the end date[Monday, January 3, 2000]"},
      {"2921939", cmAddDaysToCount, MakeSystemTime(2000, 1, 1, 0, 0, 0), MakeSystemTime(2000, 1, 1, 0, 0, 0), false,
       true, false, 0, "", "get the end date[Friday, December 31, 9999]"},
      {"2151617", cmAddDaysToCount, MakeSystemTime(1752, 9, 14, 0, 0, 0), MakeSystemTime(2000, 1, 1, 0, 0, 0), true,
       true, true, 0, "", "get the end date[Friday, December 31, 9999]"},
      {"3652058", cmSubtractDaysToCount, MakeSystemTime(2000, 1, 1, 0, 0, 0), MakeSystemTime(9999, 12, 31, 0, 0, 0),
       true, false, false, 0, "", "The date pickers cannot show the start date [Monday, January 1, 0001]"},
      // Valid, but from this end date every span leaves the calendar: each step warns.
      {"3652058", cmSubtractDaysToCount, MakeSystemTime(2000, 1, 1, 0, 0, 0), MakeSystemTime(2000, 1, 1, 0, 0, 0),
       false, false, false, 11, outside.c_str(),
       "There has no reasonable start date after the end date, please make other selection."},
      {"3652059", cmAddDaysToCount, MakeSystemTime(2000, 1, 1, 0, 0, 0), MakeSystemTime(2000, 1, 1, 0, 0, 0), false,
       false, false, 1, refused.c_str(), ""},
      {"2000000000", cmSubtractDaysToCount, MakeSystemTime(2000, 1, 1, 0, 0, 0), MakeSystemTime(2000, 1, 1, 0, 0, 0),
       false, false, false, 1, refused.c_str(), ""},
      {"2147483647", cmAddDaysToCount, MakeSystemTime(2000, 1, 1, 0, 0, 0), MakeSystemTime(2000, 1, 1, 0, 0, 0),
       false, false, false, 1, refused.c_str(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.command == cmAddDaysToCount ? " added" : " subtracted"));
    program.Command(cmClear);  // a new pane window
    HWND pane = program.Find("RichEdit20A");
    program.SetPickerTime(pickers[0], c.start);
    program.SetPickerTime(pickers[1], c.end);
    const std::pair<const char*, bool> boxes[] = {{"Start date", c.includeStart}, {"End date", c.includeEnd},
                                                  {"Saturdays", c.skipWeekends},  {"Sundays", c.skipWeekends}};
    for (const auto& [box, checked] : boxes)
      SendMessageA(ChildWithText(countPage, "Button", box), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageA(days, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed));
    // With no warning expected the command is sent and returns once the search ends; otherwise it
    // is posted and each expected box is read and closed in turn, since the search waits on each
    // modal box.
    if (c.warnings == 0) {
      program.Command(c.command);
    } else {
      PostMessageA(program.Window(), WM_COMMAND, c.command, 0);
      for (int i = 0; i < c.warnings; ++i) EXPECT_EQ(TakeWarning(id), c.warning) << "warning " << i + 1;
    }
    // An empty paneEnd means a refusal: the pause and a sent WM_NULL let the program finish the
    // posted command before the pane is checked.
    if (*c.paneEnd == '\0') {
      Sleep(100);
      SendMessageA(program.Window(), WM_NULL, 0, 0);
      EXPECT_EQ(PaneText(pane), "") << "refused before the search";
      continue;
    }
    // The search goes on after the last warning.
    std::string last;
    // Up to 200 passes of 50 ms, 10 s, for the pane's last line to hold the expected ending;
    // PaneLines returns at least one line, so back() always exists.
    for (int i = 0; i < 200 && last.find(c.paneEnd) == std::string::npos; ++i, Sleep(50)) last = PaneLines(pane).back();
    EXPECT_NE(last.find(c.paneEnd), std::string::npos) << last;
  }
  // An error report would show its dialog and write the log beside the program.
  Sleep(2000);
  // After two more seconds no error dialog may be visible and the log beside the program must read
  // as empty text.
  for (HWND window : VisibleWindowsOf(id)) EXPECT_NE(WindowText(window), "Error occurred");
  EXPECT_EQ(FileText(program.Base() + "Bin\\Quillory.vxf"), "");
  EXPECT_TRUE(program.Close());
}
