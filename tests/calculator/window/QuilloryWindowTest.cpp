#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramKeys.h"
#include "QuilloryCommands.h"

// The program under test runs from a base folder of its own (Base\Bin\Quillory.exe), so
// each test decides whether a read-me lies beside it. The window position lives in the
// registry; every test starts and ends without the program's key.
namespace {

struct StoredPosition {
  int height, left, top, width;
};

bool ReadPosition(StoredPosition& position) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPositionKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool complete = true;
  for (auto [name, value] : {std::pair{"Height", &position.height}, std::pair{"Left", &position.left},
                             std::pair{"Top", &position.top}, std::pair{"Width", &position.width}}) {
    DWORD type = 0, size = sizeof(DWORD);
    complete &= RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
                type == REG_DWORD;
  }
  RegCloseKey(key);
  return complete;
}

void WritePosition(const StoredPosition& position) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kPositionKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (auto [name, value] : {std::pair{"Height", position.height}, std::pair{"Left", position.left},
                             std::pair{"Top", position.top}, std::pair{"Width", position.width}})
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

struct ClassSearch {
  std::string className;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectOfClass(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<ClassSearch*>(data);
  if (ClassOf(window) == search->className) search->found.push_back(window);
  return TRUE;
}

std::vector<HWND> Descendants(HWND parent, const std::string& className) {
  ClassSearch search{className, {}};
  EnumChildWindows(parent, CollectOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct ProcessSearch {
  DWORD processId;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectVisibleOfProcess(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<ProcessSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && IsWindowVisible(window)) search->found.push_back(window);
  return TRUE;
}

std::vector<HWND> VisibleWindowsOf(DWORD processId) {
  ProcessSearch search{processId, {}};
  EnumWindows(CollectVisibleOfProcess, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

RECT RectIn(HWND window, HWND parent) {
  RECT r;
  GetWindowRect(window, &r);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// One run of the program from its own base folder.
class RunningProgram {
 public:
  explicit RunningProgram(bool withReadMe) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    base_ = std::string(temp) + "QuilloryWindowTest" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(base_.c_str(), nullptr);
    CreateDirectoryA((base_ + "Bin").c_str(), nullptr);
    std::string exe = base_ + "Bin\\Quillory.exe";
    CopyFileA(QUILLORY_EXE, exe.c_str(), FALSE);
    if (withReadMe) CopyFileA(QUILLORY_README, (base_ + "Bin\\ReadMe.RTF").c_str(), FALSE);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string command = "\"" + exe + "\"";
    if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process_))
      return;
    WaitForInputIdle(process_.hProcess, 10000);
    for (int i = 0; i < 200 && !window_; ++i) {
      for (HWND window : VisibleWindowsOf(process_.dwProcessId))
        if (WindowText(window) == "Quillory") window_ = window;
      if (!window_) Sleep(50);
    }
  }

  ~RunningProgram() {
    if (process_.hProcess) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.hProcess, 10000) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
      }
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    DeleteFileA((base_ + "Bin\\ReadMe.RTF").c_str());
    for (int i = 0; i < 50 && !DeleteFileA((base_ + "Bin\\Quillory.exe").c_str()); ++i) Sleep(100);
    RemoveDirectoryA((base_ + "Bin").c_str());
    RemoveDirectoryA(base_.c_str());
  }

  HWND Window() const { return window_; }
  DWORD ProcessId() const { return process_.dwProcessId; }

  // Closes the window as its close box does; true when the program then ended.
  bool Close() {
    PostMessageA(window_, WM_CLOSE, 0, 0);
    return WaitForSingleObject(process_.hProcess, 10000) == WAIT_OBJECT_0;
  }

  void Command(unsigned command) { SendMessageA(window_, WM_COMMAND, command, 0); }

  // Gives a control of the program the keyboard focus, as a click would.
  void Focus(HWND control) {
    DWORD target = GetWindowThreadProcessId(control, nullptr);
    AttachThreadInput(GetCurrentThreadId(), target, TRUE);
    SetFocus(control);
    AttachThreadInput(GetCurrentThreadId(), target, FALSE);
    SendMessageA(window_, WM_NULL, 0, 0);
  }

  // Picker messages carry a pointer, so the SYSTEMTIME lives in the program's memory.
  SYSTEMTIME PickerTime(HWND picker) {
    SYSTEMTIME time{};
    void* remote = VirtualAllocEx(process_.hProcess, nullptr, sizeof time, MEM_COMMIT, PAGE_READWRITE);
    SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(remote));
    ReadProcessMemory(process_.hProcess, remote, &time, sizeof time, nullptr);
    VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
    return time;
  }

  void SetPickerTime(HWND picker, SYSTEMTIME time) {
    void* remote = VirtualAllocEx(process_.hProcess, nullptr, sizeof time, MEM_COMMIT, PAGE_READWRITE);
    WriteProcessMemory(process_.hProcess, remote, &time, sizeof time, nullptr);
    SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(remote));
    VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
  }

  std::vector<std::string> TabTexts(HWND tabs) {
    struct Remote {
      TCITEMA item;
      char text[64];
    } local{};
    auto* remote = static_cast<Remote*>(VirtualAllocEx(process_.hProcess, nullptr, sizeof local, MEM_COMMIT, PAGE_READWRITE));
    std::vector<std::string> texts;
    for (int i = 0; i < SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0); ++i) {
      local = {};
      local.item.mask = TCIF_TEXT;
      local.item.pszText = remote->text;
      local.item.cchTextMax = sizeof local.text;
      WriteProcessMemory(process_.hProcess, remote, &local, sizeof local, nullptr);
      SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(remote));
      ReadProcessMemory(process_.hProcess, remote, &local, sizeof local, nullptr);
      texts.emplace_back(local.text);
    }
    VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
    return texts;
  }

  HWND Find(const std::string& className, int index = 0) {
    std::vector<HWND> found = Descendants(window_, className);
    return index < static_cast<int>(found.size()) ? found[index] : nullptr;
  }

  std::vector<HWND> Pickers(bool timePickers) {
    std::vector<HWND> pickers;
    for (HWND picker : Descendants(window_, "SysDateTimePick32"))
      if (((GetWindowLongA(picker, GWL_STYLE) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) == timePickers)
        pickers.push_back(picker);
    return pickers;
  }

 private:
  std::string base_;
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

SYSTEMTIME MakeSystemTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME time{};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  return time;
}

class QuilloryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveProgramKeys(); }
  void TearDown() override { RemoveProgramKeys(); }
};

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
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(program.TabTexts(tabs), (std::vector<std::string>{"Basic", "Compare", "Ask", "Count"}));
  std::vector<std::string> visible;
  for (HWND page = GetWindow(tabs, GW_CHILD); page; page = GetWindow(page, GW_HWNDNEXT))
    if (IsWindowVisible(page) && ClassOf(page) == "QuilloryWindow") visible.push_back(WindowText(page));
  EXPECT_EQ(visible, std::vector<std::string>{"Count"});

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
    SetWindowPos(program.Window(), nullptr, 40, 30, 640, 600, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(program.Close());
  }
  StoredPosition stored{};
  ASSERT_TRUE(ReadPosition(stored));
  EXPECT_EQ((std::vector<int>{stored.left, stored.top, stored.width, stored.height}),
            (std::vector<int>{40, 30, 640, 600}));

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
  const Case cases[] = {
      {timePicker, MakeSystemTime(2024, 3, 5, 14, 37, 12), cmHour1 + 4, 5, 37, 12},
      {datePicker, MakeSystemTime(2024, 3, 5, 10, 20, 30), cmHour1 + 4, 5, 20, 30},
      {timePicker, MakeSystemTime(2024, 3, 5, 14, 37, 12), cmMinute1 + 2, 14, 30, 12},
  };
  for (const Case& c : cases) {
    SYSTEMTIME untouched = MakeSystemTime(2020, 1, 2, 3, 4, 5);
    program.SetPickerTime(otherPicker, untouched);
    program.SetPickerTime(c.picker, c.before);
    program.Focus(c.picker);
    program.Command(c.command);
    SYSTEMTIME after = program.PickerTime(c.picker);
    EXPECT_EQ((std::vector<int>{after.wYear, after.wMonth, after.wDay, after.wHour, after.wMinute, after.wSecond}),
              (std::vector<int>{2024, 3, 5, c.hour, c.minute, c.second}))
        << "command " << c.command;
    SYSTEMTIME other = program.PickerTime(otherPicker);
    EXPECT_EQ((std::vector<int>{other.wYear, other.wHour}), (std::vector<int>{2020, 3}));
  }

  program.SetPickerTime(timePicker, MakeSystemTime(2024, 3, 5, 14, 37, 12));
  program.Focus(timePicker);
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

TEST_F(QuilloryWindowTest, RightClickOnAPickerOrThePaneOpensItsPopupMenu) {
  RunningProgram program(false);
  ASSERT_NE(program.Window(), nullptr);
  for (HWND control : {program.Pickers(false)[0], program.Find("RichEdit20A")}) {
    PostMessageA(control, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(4, 4));
    PostMessageA(control, WM_RBUTTONUP, 0, MAKELPARAM(4, 4));
    HWND menu = nullptr;
    for (int i = 0; i < 100 && !menu; ++i) {
      for (HWND window : VisibleWindowsOf(program.ProcessId()))
        if (ClassOf(window) == "#32768") menu = window;
      if (!menu) Sleep(20);
    }
    EXPECT_NE(menu, nullptr) << ClassOf(control);
    // Escape closes the menu; the menu loop reads the program's thread queue.
    PostThreadMessageA(GetWindowThreadProcessId(program.Window(), nullptr), WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(program.Window(), WM_CANCELMODE, 0, 0);
    for (int i = 0; i < 100 && menu && IsWindowVisible(menu); ++i) Sleep(20);
    EXPECT_FALSE(menu && IsWindowVisible(menu));
  }
  EXPECT_TRUE(program.Close());
}

TEST_F(QuilloryWindowTest, ReportPaneShowsTheReadMeWhenPresentAndClearEmptiesIt) {
  for (bool withReadMe : {false, true}) {
    RunningProgram program(withReadMe);
    ASSERT_NE(program.Window(), nullptr);
    HWND pane = program.Find("RichEdit20A");
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(SendMessageA(pane, WM_GETTEXTLENGTH, 0, 0) > 0, withReadMe);
    EXPECT_EQ(VisibleWindowsOf(program.ProcessId()).size(), 1u) << "no message box";
    program.Command(cmClear);
    EXPECT_EQ(SendMessageA(pane, WM_GETTEXTLENGTH, 0, 0), 0);
  }
}

TEST_F(QuilloryWindowTest, ResizeKeepsThePaneBetweenPagesAndStatusBar) {
  RunningProgram program(false);
  ASSERT_NE(program.Window(), nullptr);
  HWND pane = program.Find("RichEdit20A"), tabs = program.Find(WC_TABCONTROLA),
       status = program.Find(STATUSCLASSNAMEA);
  ASSERT_TRUE(pane && tabs && status);
  for (SIZE size : {SIZE{700, 620}, SIZE{500, 420}, SIZE{585, 539}}) {
    SetWindowPos(program.Window(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(program.Window(), WM_NULL, 0, 0);
    RECT client;
    GetClientRect(program.Window(), &client);
    RECT paneRect = RectIn(pane, program.Window()), tabRect = RectIn(tabs, program.Window()),
         statusRect = RectIn(status, program.Window());
    EXPECT_EQ(tabRect.bottom - tabRect.top, 183);
    EXPECT_EQ((std::vector<LONG>{paneRect.left, paneRect.top, paneRect.right, paneRect.bottom}),
              (std::vector<LONG>{1, tabRect.bottom, client.right - 1, statusRect.top}))
        << size.cx << " x " << size.cy;
  }
}

}  // namespace
