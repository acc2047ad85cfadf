#pragma once
#include <windows.h>
#include <commctrl.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The real program started from a base folder of its own and looked at from outside, as a
// user's tools would: its windows, controls and pickers.
inline std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

inline std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

struct ClassSearch {
  std::string className;
  std::vector<HWND> found;
};

inline BOOL CALLBACK CollectOfClass(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<ClassSearch*>(data);
  if (ClassOf(window) == search->className) search->found.push_back(window);
  return TRUE;
}

inline std::vector<HWND> Descendants(HWND parent, const std::string& className) {
  ClassSearch search{className, {}};
  EnumChildWindows(parent, CollectOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct ProcessSearch {
  DWORD processId;
  std::vector<HWND> found;
};

inline BOOL CALLBACK CollectVisibleOfProcess(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<ProcessSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && IsWindowVisible(window)) search->found.push_back(window);
  return TRUE;
}

inline std::vector<HWND> VisibleWindowsOf(DWORD processId) {
  ProcessSearch search{processId, {}};
  EnumWindows(CollectVisibleOfProcess, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

inline RECT RectIn(HWND window, HWND parent) {
  RECT r;
  GetWindowRect(window, &r);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The class of the program's pages and group boxes.
inline const char* const kContainerClass = "QuilloryWindow";

inline HWND ChildWithText(HWND parent, const std::string& className, const std::string& text) {
  for (HWND child : Descendants(parent, className))
    if (WindowText(child) == text) return child;
  return nullptr;
}

// The drop-down list beside a control, on its row, that offers the item.
inline HWND ListOnRowOf(HWND control, const std::string& item) {
  HWND container = GetParent(control);
  const RECT row = RectIn(control, container);
  const LONG middle = (row.top + row.bottom) / 2;
  for (HWND list : Descendants(container, "ComboBox")) {
    const RECT field = RectIn(list, container);
    if (field.top <= middle && middle < field.bottom &&
        SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item.c_str())) != CB_ERR)
      return list;
  }
  return nullptr;
}

// One run of the program (or a test build of it) from its own base folder, as Quillory.exe.
class RunningProgram {
 public:
  explicit RunningProgram(bool withReadMe, const char* program = QUILLORY_EXE)
      : RunningProgram(withReadMe, program, FreshBase()) {}

  // From the base folder given (ending in a backslash), which keeps what it holds.
  RunningProgram(bool withReadMe, const char* program, std::string base) : base_(std::move(base)) {
    CreateDirectoryA(base_.c_str(), nullptr);
    CreateDirectoryA((base_ + "Bin").c_str(), nullptr);
    std::string exe = base_ + "Bin\\Quillory.exe";
    CopyFileA(program, exe.c_str(), FALSE);
    if (withReadMe) CopyFileA(QUILLORY_README, (base_ + "Bin\\ReadMe.RTF").c_str(), FALSE);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string command = "\"" + exe + "\"";
    if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process_))
      return;
    WaitForInputIdle(process_.hProcess, 10000);
    for (int i = 0; i < 1200 && !window_; ++i) {  // a minute, as WaitForWindow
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
  const std::string& Base() const { return base_; }
  DWORD ProcessId() const { return process_.dwProcessId; }
  HANDLE Process() const { return process_.hProcess; }

  // Closes the window as its close box does; true when the program then ended.
  bool Close() {
    PostMessageA(window_, WM_CLOSE, 0, 0);
    return WaitForSingleObject(process_.hProcess, 10000) == WAIT_OBJECT_0;
  }

  // True when the program has ended within the time.
  bool WaitForExit(DWORD milliseconds) { return WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_OBJECT_0; }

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

  // The first control of the class; only for classes the window holds once (the tab
  // control, the pane). Showing a page brings it to the top of the pages' z-order, so an
  // index among all of the window's controls names another control after a page switch:
  // other controls are looked up from their page or group.
  HWND Find(const std::string& className) {
    std::vector<HWND> found = Descendants(window_, className);
    return found.empty() ? nullptr : found.front();
  }

  // A page of the main window by its tab's text.
  HWND Page(const std::string& caption) { return ChildWithText(Find(WC_TABCONTROLA), kContainerClass, caption); }

  // Shows the page at the index as a click on its tab does: the tab control selects it and
  // notifies the window.
  void ShowPage(int index) { SendMessageA(Find(WC_TABCONTROLA), TCM_SETCURFOCUS, index, 0); }

  // The list of the Ask page's row in use (the row whose radio button is checked) that
  // offers the item: "Monday" names the week-mask list, "last" the instance list.
  HWND AskRowList(const std::string& item) {
    HWND showMe = ChildWithText(Page("Ask"), kContainerClass, " Show Me ");
    for (HWND radio : Descendants(showMe, "Button"))
      if (SendMessageA(radio, BM_GETCHECK, 0, 0) == BST_CHECKED) return ListOnRowOf(radio, item);
    return nullptr;
  }

  // Sets the Ask page's range ("Between", "And"); false when its pickers are not found.
  bool SetAskRange(SYSTEMTIME from, SYSTEMTIME to) {
    std::vector<HWND> range = Descendants(GetParent(ChildWithText(window_, "Static", "Between")), "SysDateTimePick32");
    if (range.size() != 2) return false;
    SetPickerTime(range[0], from);
    SetPickerTime(range[1], to);
    return true;
  }

  std::vector<HWND> Pickers(bool timePickers) {
    std::vector<HWND> pickers;
    for (HWND picker : Descendants(window_, "SysDateTimePick32"))
      if (((GetWindowLongA(picker, GWL_STYLE) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) == timePickers)
        pickers.push_back(picker);
    return pickers;
  }

 private:
  // A folder of this process's own in the temporary folder. Wine numbers processes afresh
  // in every session: a folder of this name may hold what an earlier run that was cut off
  // left behind (a log, settings).
  static std::string FreshBase() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string base = std::string(temp) + "QuilloryWindowTest" + std::to_string(GetCurrentProcessId()) + "\\";
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    return base;
  }

  std::string base_;
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

inline SYSTEMTIME MakeSystemTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME time{};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  return time;
}

inline std::string PaneText(HWND pane) {
  std::string text(SendMessageA(pane, WM_GETTEXTLENGTH, 0, 0) + 1, '\0');
  text.resize(SendMessageA(pane, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  std::erase(text, '\r');
  return text;
}

// Up to a minute: on a loaded machine the component's handling alone can take many seconds.
inline bool WaitUntilGone(HWND window) {
  for (int i = 0; i < 1200 && IsWindow(window) && IsWindowVisible(window); ++i) Sleep(50);
  return !IsWindow(window) || !IsWindowVisible(window);
}

// A dialog of the component closed before its first paint counts as not shown, and its
// message comes again in a box of the same caption: tests act on one only once it is drawn.
inline bool WaitUntilPainted(HWND dialog) {
  for (int i = 0; i < 1200 && IsWindow(dialog) && GetUpdateRect(dialog, nullptr, FALSE); ++i) Sleep(50);
  return IsWindow(dialog) && !GetUpdateRect(dialog, nullptr, FALSE);
}

inline HWND WaitForWindow(DWORD processId, const std::string& caption) {
  for (int i = 0; i < 1200; ++i) {
    for (HWND window : VisibleWindowsOf(processId))
      if (WindowText(window) == caption) return window;
    Sleep(50);
  }
  return nullptr;
}

// A visible dialog box of the process with the caption (message boxes, common dialogs).
inline HWND WaitForBox(DWORD processId, const std::string& caption) {
  for (int i = 0; i < 1200; ++i) {
    for (HWND window : VisibleWindowsOf(processId))
      if (ClassOf(window) == "#32770" && WindowText(window) == caption) return window;
    Sleep(50);
  }
  return nullptr;
}

// A control's text asked of the control itself, as another program's edit boxes keep it.
inline std::string ControlText(HWND control) {
  char text[1024] = {};
  SendMessageA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

// Sends a message whose parameter points at a T: the T lives in the program's memory.
template <class T>
T Remote(HANDLE process, HWND window, UINT message, WPARAM wParam, T value) {
  void* remote = VirtualAllocEx(process, nullptr, sizeof value, MEM_COMMIT, PAGE_READWRITE);
  WriteProcessMemory(process, remote, &value, sizeof value, nullptr);
  SendMessageA(window, message, wParam, reinterpret_cast<LPARAM>(remote));
  ReadProcessMemory(process, remote, &value, sizeof value, nullptr);
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  return value;
}

inline std::string FileText(const std::string& path) {
  std::string text;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read) text.append(buffer, read);
  CloseHandle(file);
  return text;
}
