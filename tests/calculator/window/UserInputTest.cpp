#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ProgramKeys.h"
#include "QuilloryCommands.h"
#include "RunningProgram.h"
#include "UserInput.h"

// The real program driven by key presses and mouse clicks that go through the system's
// input queue, as a user's would.
namespace {

class UserInputTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveProgramKeys(); }
  void TearDown() override {
    RemoveProgramKeys();
    // The mouse goes back to the screen's corner, out of other tests' windows.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  }
};

}  // namespace

TEST_F(UserInputTest, EscapeInTheReportPaneKeepsTheProgramAndTabMovesTheFocus) {
  RunningProgram program(true);
  ASSERT_TRUE(program.Window());
  HWND pane = program.Find("RichEdit20A");
  SetForegroundWindow(program.Window());
  ClickAt(pane, 40, 40);
  ASSERT_EQ(FocusOnceAt(program.Window(), pane), pane);
  const std::string before = PaneText(pane);

  Press({VK_ESCAPE});
  Settle(program.Window());
  EXPECT_TRUE(IsWindowVisible(program.Window())) << "Escape closed the program";

  Press({VK_TAB});
  Settle(program.Window());
  HWND next = FocusOf(program.Window());
  EXPECT_NE(next, pane);
  Press({VK_SHIFT, VK_TAB});
  Settle(program.Window());
  EXPECT_EQ(FocusOnceAt(program.Window(), pane), pane);
  EXPECT_EQ(PaneText(pane), before) << "no tab typed";
  EXPECT_TRUE(program.Close());
}

TEST_F(UserInputTest, WithoutASelectedHolidayDeleteAndEditDoNothing) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  const std::string config = program.Base() + "Config", file = config + "\\Holiday.INI";
  CreateDirectoryA(config.c_str(), nullptr);
  ASSERT_TRUE(CopyFileA(QUILLORY_FIXTURES "\\Holiday.INI", file.c_str(), FALSE));
  PostMessageA(program.Window(), WM_COMMAND, cmHolidays, 0);
  HWND management = WaitForWindow(program.ProcessId(), "Holiday Management");
  ASSERT_TRUE(management);
  HWND grid = Descendants(management, WC_LISTVIEWA).at(0), del = ChildWithText(management, "Button", "&Del"),
       edit = ChildWithText(management, "Button", "&Edit...");
  EXPECT_TRUE(IsWindowEnabled(del)) << "the first holiday is selected at the start";

  RECT area;
  GetClientRect(grid, &area);
  ClickAt(grid, 20, area.bottom - 10);  // the empty space under the two rows
  Settle(management);
  EXPECT_FALSE(IsWindowEnabled(del));
  EXPECT_FALSE(IsWindowEnabled(edit));
  Press({VK_DELETE});
  Press({VK_CONTROL, 'E'});
  Settle(management);
  EXPECT_EQ(VisibleWindowsOf(program.ProcessId()).size(), 2u) << "no question and no entry dialog";

  PostMessageA(ChildWithText(management, "Button", "&Close"), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntilGone(management));
  EXPECT_TRUE(program.Close());
  DeleteFileA(file.c_str());
  RemoveDirectoryA(config.c_str());
}

TEST_F(UserInputTest, UnderlinedLettersEnterAndCtrlTabWorkFromTheKeyboard) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  HWND tabs = program.Find(WC_TABCONTROLA);
  SetForegroundWindow(program.Window());
  HWND countStart = Descendants(program.Page("Count"), "SysDateTimePick32").at(0);
  ClickAt(countStart, 5, 5);
  auto pane = [&] { return PaneText(program.Find("RichEdit20A")); };

  Press({VK_RETURN});  // the page's Count button
  Settle(program.Window());
  EXPECT_NE(pane().find("Start Date: ("), std::string::npos) << "Enter counts";
  Press({VK_MENU, 'A'});
  Settle(program.Window());
  EXPECT_NE(pane().find("Add days to count[10]"), std::string::npos) << "Alt+A adds";
  // Alt let go before the letter, as a quick hand does: the menu bar must not take that for
  // a lone Alt press, or the next Enter would open the File menu instead of counting.
  Key(VK_MENU, false);
  Key('S', false);
  Key(VK_MENU, true);
  Key('S', true);
  Settle(program.Window());
  EXPECT_NE(pane().find("Subtract days to count[10]"), std::string::npos) << "Alt+S subtracts";
  const size_t reported = pane().size();
  Press({VK_RETURN});
  Settle(program.Window());
  ASSERT_GT(pane().size(), reported) << "Enter after Alt+S calculates";

  Press({VK_CONTROL, VK_TAB});
  Settle(program.Window());
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0) << "Ctrl+Tab goes on from the last page to the first";
  Press({VK_CONTROL, VK_SHIFT, VK_TAB});
  Settle(program.Window());
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 3);
  EXPECT_TRUE(program.Close());
}

// Without a Config folder, as the program comes from the build: the first holiday is saved.
TEST_F(UserInputTest, HolidayDialogsAnswerTheirUnderlinedLettersAndEnterAndTheFirstHolidayIsSaved) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  const std::string config = program.Base() + "Config", file = config + "\\Holiday.INI";
  PostMessageA(program.Window(), WM_COMMAND, cmHolidays, 0);
  HWND management = WaitForWindow(program.ProcessId(), "Holiday Management");
  ASSERT_TRUE(management && BringToFront(management));
  Press({VK_MENU, 'A'});
  HWND entry = WaitForWindow(program.ProcessId(), "New Holiday Entry");
  ASSERT_TRUE(entry && BringToFront(entry));
  // The name field has the focus with its text selected: typing replaces it.
  HWND name = Descendants(entry, "Edit").at(0);
  EXPECT_EQ(FocusOnceAt(entry, name), name);
  for (WORD key : {'M', 'O', 'O', 'N'}) Press({key});
  Press({VK_RETURN});  // Ok
  ASSERT_TRUE(WaitUntilGone(entry));
  EXPECT_NE(FileText(file).find("HolidayName=moon"), std::string::npos);
  Press({VK_MENU, 'C'});
  EXPECT_TRUE(WaitUntilGone(management));
  EXPECT_TRUE(program.Close());
  DeleteFileA(file.c_str());
  RemoveDirectoryA(config.c_str());
}

// Keys typed in the Find dialog belong to it, not to the main window that owns it: Enter
// finds (it does not press the page's button), here upwards from the caret at the end.
TEST_F(UserInputTest, TheFindDialogSearchesUpFromTheCaretWithItsOwnKeys) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  SetForegroundWindow(program.Window());
  ClickAt(Descendants(program.Page("Count"), "SysDateTimePick32").at(0), 5, 5);  // the start date
  Press({VK_RETURN});
  Press({VK_RETURN});
  HWND pane = program.Find("RichEdit20A");
  const std::string text = PaneText(pane);
  const size_t last = text.rfind("Start Date"), before = text.rfind("Start Date", last - 1);
  ASSERT_NE(before, std::string::npos) << "two counts in the pane";
  ClickAt(pane, 40, 10);
  Press({VK_CONTROL, VK_END});

  Press({VK_CONTROL, 'F'});
  HWND find = WaitForWindow(program.ProcessId(), "Find");
  ASSERT_TRUE(find && BringToFront(find)) << "keys typed before it is active go to the pane";
  for (char letter : std::string("START DATE")) Press({static_cast<WORD>(letter)});  // VK_SPACE is ' '
  Press({VK_MENU, 'U'});
  auto selection = [&] {
    const LRESULT range = SendMessageA(pane, EM_GETSEL, 0, 0);
    return std::pair<size_t, size_t>(LOWORD(range), HIWORD(range));
  };
  Press({VK_RETURN});
  Settle(program.Window());
  EXPECT_EQ(selection(), std::pair(last, last + 10));
  Press({VK_RETURN});
  Settle(program.Window());
  EXPECT_EQ(selection(), std::pair(before, before + 10));
  EXPECT_EQ(PaneText(pane).size(), text.size()) << "Enter counted again";

  Press({VK_ESCAPE});
  EXPECT_TRUE(WaitUntilGone(find));
  EXPECT_TRUE(program.Close());
}

namespace {

// The pixels of a part of the screen, row by row.
std::vector<COLORREF> ScreenPixels(const RECT& area) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  HDC screen = GetDC(nullptr), memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  const auto* first = static_cast<const COLORREF*>(bits);
  std::vector<COLORREF> pixels(first, first + width * height);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// How many places along the status bar show what its corner shows (the size grip).
int GripsShown(HWND bar) {
  RECT area;
  GetWindowRect(bar, &area);
  const int width = area.right - area.left, height = area.bottom - area.top, size = 12;
  const std::vector<COLORREF> pixels = ScreenPixels(area);
  const int corner = width - size - 2, top = height - size - 2;
  auto showsTheCorner = [&](int left) {
    for (int y = top; y < top + size; ++y)
      for (int x = 0; x < size; ++x)
        if (pixels[y * width + left + x] != pixels[y * width + corner + x]) return false;
    return true;
  };
  int shown = 0;
  for (int left = 0; left <= corner; ++left) shown += showsTheCorner(left);
  return shown;
}

}  // namespace

// The size grip is dragged as a user would; it is drawn once, at the new corner, and again
// once after the window was maximized (which hides it) and restored.
TEST_F(UserInputTest, TheStatusBarDrawsItsSizeGripOnceAtTheCorner) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  SetForegroundWindow(program.Window());
  HWND bar = program.Find(STATUSCLASSNAMEA);
  RECT before;
  GetWindowRect(program.Window(), &before);
  RECT grip;
  GetWindowRect(bar, &grip);
  SetCursorPos(grip.right - 4, grip.bottom - 4);
  Sleep(100);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &input, sizeof input);
  for (int step = 1; step <= 15; ++step, Sleep(30)) SetCursorPos(grip.right - 4 + 10 * step, grip.bottom - 4);
  input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &input, sizeof input);
  Settle(program.Window());
  Sleep(300);
  RECT after;
  GetWindowRect(program.Window(), &after);
  ASSERT_GT(after.right - after.left, before.right - before.left + 100) << "the drag widened the window";
  EXPECT_EQ(GripsShown(bar), 1);

  SendMessageA(program.Window(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  SendMessageA(program.Window(), WM_SYSCOMMAND, SC_RESTORE, 0);
  Settle(program.Window());
  Sleep(300);
  EXPECT_EQ(GripsShown(bar), 1);
  EXPECT_TRUE(program.Close());
}

namespace {

// A key-down as the keyboard sends it, posted to a control of the program: the repeat
// count 1, the key's scan code, Alt held for a system key, and whether the key was down
// already (a held key's repeat).
void PostKeyDown(HWND control, UINT message, WPARAM key, bool repeat) {
  const LPARAM lParam = 1 | static_cast<LPARAM>(MapVirtualKeyA(static_cast<UINT>(key), MAPVK_VK_TO_VSC)) << 16 |
                        (message == WM_SYSKEYDOWN ? 1 << 29 : 0) | (repeat ? 1 << 30 : 0);
  PostMessageA(control, message, key, lParam);
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::vector<HWND> ErrorDialogsOf(DWORD processId) {
  std::vector<HWND> dialogs;
  for (HWND window : VisibleWindowsOf(processId))
    if (WindowText(window) == "Error occurred") dialogs.push_back(window);
  return dialogs;
}

}  // namespace

// A held key acts once: the repeats of Enter press no default button and those of Alt+A
// not the underlined one; a fresh key-down does.
TEST_F(UserInputTest, RepeatedKeyDownsPressNoButton) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  HWND countStart = Descendants(program.Page("Count"), "SysDateTimePick32").at(0);
  program.Focus(countStart);
  const struct {
    UINT message;
    WPARAM key;
    bool repeat;
    const char* written;  // what the button writes to the pane; "" for nothing
  } keys[] = {
      {WM_KEYDOWN, VK_RETURN, true, ""},
      {WM_SYSKEYDOWN, 'A', true, ""},
      {WM_KEYDOWN, VK_RETURN, false, "Start Date: ("},
      {WM_SYSKEYDOWN, 'A', false, "Add days to count[10]"},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(std::string(k.message == WM_SYSKEYDOWN ? "Alt+A" : "Enter") + (k.repeat ? " repeated" : ""));
    program.Command(cmClear);
    PostKeyDown(countStart, k.message, k.key, k.repeat);
    std::string pane;
    for (int i = 0; i < 50 && pane.empty(); ++i, Sleep(20)) pane = PaneText(program.Find("RichEdit20A"));
    if (*k.written)
      EXPECT_NE(pane.find(k.written), std::string::npos) << pane;
    else
      EXPECT_EQ(pane, "");
  }
  EXPECT_TRUE(program.Close());
}

// Enter held down for 1.5 seconds on the X server's keyboard, whose repeats Wine marks as
// a real keyboard's: the first key-down closes the error dialog, and the repeats that then
// reach the main window do not press its Calculate button, which would raise the error
// again. (Keys sent with SendInput are unknown to the X server: the first of their
// key-downs that reaches the main window comes without the repeat flag.)
TEST_F(UserInputTest, EnterHeldOnTheErrorDialogClosesItOnce) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  const DWORD id = program.ProcessId();
  program.ShowPage(2);
  SendMessageA(program.AskRowList("Monday"), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  PostMessageA(program.Window(), WM_COMMAND, cmAskCalculate, 0);
  HWND dialog = WaitForWindow(id, "Error occurred");
  ASSERT_TRUE(dialog && WaitUntilPainted(dialog));
  // The X server gives the keys to the window under the pointer: the dialog, and once it
  // is gone the main window beneath it.
  RECT area;
  GetWindowRect(dialog, &area);
  SetCursorPos((area.left + area.right) / 2, (area.top + area.bottom) / 2);
  SetForegroundWindow(dialog);
  for (int i = 0; i < 50 && GetForegroundWindow() != dialog; ++i) Sleep(100);
  ASSERT_EQ(GetForegroundWindow(), dialog);

  // A program of the X side, started by Wine; its process cannot be waited for.
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION hold{};
  std::string command = "Z:\\usr\\bin\\python3 " HOLD_KEY_SCRIPT " Return 1500";
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &hold));
  if (hold.hProcess) CloseHandle(hold.hProcess);
  if (hold.hThread) CloseHandle(hold.hThread);
  // The main window takes the repeats queued meanwhile once the handling has written the
  // log; three more seconds let any error they raise show its dialog.
  std::vector<HWND> shown{dialog};
  auto lookForDialogs = [&] {
    for (HWND other : ErrorDialogsOf(id))
      if (std::find(shown.begin(), shown.end(), other) == shown.end()) shown.push_back(other);
  };
  const std::string log = program.Base() + "Bin\\Quillory.vxf";
  for (int i = 0; i < 2400 && FileText(log).find("Range check error.") == std::string::npos; ++i, Sleep(50))
    lookForDialogs();
  for (int i = 0; i < 60; ++i, Sleep(50)) lookForDialogs();
  EXPECT_FALSE(IsWindow(dialog)) << "Enter closed the dialog";
  EXPECT_EQ(shown.size(), 1u) << "error dialogs";
  EXPECT_EQ(Occurrences(FileText(log), "Range check error."), 1u) << "reports in the log";
  for (HWND other : ErrorDialogsOf(id)) PostMessageA(other, WM_CLOSE, 0, 0);
  EXPECT_TRUE(program.Close());
  DeleteFileA(log.c_str());
}
