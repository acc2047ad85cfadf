#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramKeys.h"
#include "QuilloryCommands.h"
#include "RunningProgram.h"
#include "UserInput.h"

// The real program's holiday dialogs and message boxes, looked at and answered from outside.

inline std::string SystemReason(DWORD code) {
  char reason[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, reason, sizeof reason,
                 nullptr);
  std::string text = reason;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

inline std::string BoxText(HWND box) {
  std::string text;
  for (HWND child : Descendants(box, "Static")) text += ControlText(child);
  return text;
}

// Answers the box with the caption with Enter and returns its text.
inline std::string AnswerBox(DWORD processId, const std::string& caption) {
  HWND box = WaitForBox(processId, caption);
  if (!box) return "no box \"" + caption + "\"";
  const std::string text = BoxText(box);
  SetForegroundWindow(box);
  Press({VK_RETURN});
  return WaitUntilGone(box) ? text : "box \"" + caption + "\" stays";
}

inline int ItemCount(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

// List-view messages carry pointers: the item and its text live in the program's memory.
inline std::string ItemText(HANDLE process, HWND list, int item, int column) {
  struct Remote {
    LVITEMA item;
    char text[512];
  } local{};
  auto* remote = static_cast<Remote*>(VirtualAllocEx(process, nullptr, sizeof local, MEM_COMMIT, PAGE_READWRITE));
  local.item.iSubItem = column;
  local.item.pszText = remote->text;
  local.item.cchTextMax = sizeof local.text;
  WriteProcessMemory(process, remote, &local, sizeof local, nullptr);
  SendMessageA(list, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(remote));
  ReadProcessMemory(process, remote, &local, sizeof local, nullptr);
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  return local.text;
}

// The names of the files in the folder, in the order the system lists them.
inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

// Opens Holiday Management as the menu does and brings it to the front.
template <class Program>
HWND OpenManagement(Program& program) {
  PostMessageA(program.Window(), WM_COMMAND, cmHolidays, 0);
  HWND management = WaitForWindow(program.ProcessId(), "Holiday Management");
  if (management) SetForegroundWindow(management);
  return management;
}

inline HWND ListOf(HWND management) {
  const std::vector<HWND> lists = Descendants(management, WC_LISTVIEWA);
  return lists.empty() ? nullptr : lists.front();
}

// Presses Alt with the underlined letter of "Add..." ('A') or "Edit..." ('E') in Holiday
// Management and brings the entry dialog to the front; null when it does not come.
inline HWND OpenEntry(DWORD processId, HWND management, char button) {
  if (!BringToFront(management)) return nullptr;
  Press({VK_MENU, static_cast<WORD>(button)});
  HWND entry = WaitForWindow(processId, button == 'A' ? "New Holiday Entry" : "Edit Holiday Entry");
  return entry && BringToFront(entry) ? entry : nullptr;
}

// Clicks the row of the list, as a user picks a holiday.
inline void ClickRow(HANDLE process, HWND list, int row) {
  RECT bounds{LVIR_LABEL, 0, 0, 0};
  bounds = Remote(process, list, LVM_GETITEMRECT, row, bounds);
  ClickAt(list, bounds.left + 4, (bounds.top + bounds.bottom) / 2);
  Settle(list);
}

// The names (second column) of the list's rows.
inline std::vector<std::string> ListedNames(HANDLE process, HWND list) {
  std::vector<std::string> names;
  for (int row = 0; row < ItemCount(list); ++row) names.push_back(ItemText(process, list, row, 1));
  return names;
}

// A test of the real program on its holiday file: the program's keys are removed before and
// after, the file and its folder after.
class THolidayFileFixture : public ::testing::Test {
 protected:
  void SetUp() override { RemoveProgramKeys(); }
  void TearDown() override {
    RemoveProgramKeys();
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    if (config_.empty()) return;
    DeleteFileA((config_ + "\\Holiday.INI").c_str());
    RemoveDirectoryA(config_.c_str());
    // The program's base folder, which it could not remove while the Config folder stood.
    RemoveDirectoryA(config_.substr(0, config_.size() - 6).c_str());
  }

  // The program's holiday file with the text; its path.
  std::string WriteHolidayFile(const RunningProgram& program, const std::string& text) {
    config_ = program.Base() + "Config";
    CreateDirectoryA(config_.c_str(), nullptr);
    const std::string file = config_ + "\\Holiday.INI";
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  std::string config_;
};
