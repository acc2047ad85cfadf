/*
 * Starts the real program and makes its Ask calculation fail four times. The restart box in the
 * error dialog must stay hidden for the first three errors and show on the fourth. Clicking it and
 * dismissing the dialog must end the program. A child process of the same name is then looked for,
 * waited on for its window and closed.
 */
#include <windows.h>
#include <tlhelp32.h>
#include <gtest/gtest.h>

#include <string>

#include "QuilloryCommands.h"
#include "RunningProgram.h"

// The error dialog of the real program offers to restart it from the fourth error of a
// run on; ticked, the program ends and starts again from the same file.

namespace {

constexpr int kRestartBox = 104;
constexpr int kDontSend = 1001;

// The Ask page's one failure, raised again: its week-mask list without a selection.
HWND RaiseAnError(RunningProgram& program) {
  SendMessageA(program.AskRowList("Monday"), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  PostMessageA(program.Window(), WM_COMMAND, cmAskCalculate, 0);
  HWND dialog = WaitForWindow(program.ProcessId(), "Error occurred");
  // Gives nullptr when the dialog does not appear or is not painted, which the callers turn into a
  // failed assertion.
  return dialog && WaitUntilPainted(dialog) ? dialog : nullptr;
}

DWORD ChildProcessOf(DWORD parent) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  DWORD child = 0;
  // Takes the first process named Quillory.exe, compared without case, whose parent has the given
  // id; 0 means none yet.
  for (BOOL more = Process32First(snapshot, &entry); more && !child; more = Process32Next(snapshot, &entry))
    if (entry.th32ParentProcessID == parent && lstrcmpiA(entry.szExeFile, "Quillory.exe") == 0) child = entry.th32ProcessID;
  CloseHandle(snapshot);
  return child;
}

}  // namespace

TEST(ErrorRestart, TheFourthErrorOffersARestartThatStartsTheProgramAgain) {
  RunningProgram program(false);
  ASSERT_NE(program.Window(), nullptr);
  program.ShowPage(2);
  for (int error = 1; error <= 3; ++error) {
    HWND dialog = RaiseAnError(program);
    ASSERT_TRUE(dialog) << "error " << error;
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kRestartBox))) << "error " << error;
    // Each dialog is dismissed and must be gone before the next error is raised.
    PostMessageA(dialog, WM_COMMAND, kDontSend, 0);
    ASSERT_TRUE(WaitUntilGone(dialog));
  }

  HWND dialog = RaiseAnError(program);
  ASSERT_TRUE(dialog);
  HWND restart = GetDlgItem(dialog, kRestartBox);
  ASSERT_TRUE(IsWindowVisible(restart));
  EXPECT_EQ(WindowText(restart), "Restart application.");
  SendMessageA(restart, BM_CLICK, 0, 0);
  PostMessageA(dialog, WM_COMMAND, kDontSend, 0);
  ASSERT_TRUE(program.WaitForExit(120000)) << "the program did not end for its restart";

  DWORD again = 0;
  // Polls up to 600 times 50 ms, about 30 seconds, for the new process.
  for (int i = 0; i < 600 && !again; ++i, Sleep(50)) again = ChildProcessOf(program.ProcessId());
  ASSERT_NE(again, 0u) << "the program was not started again";
  HANDLE restarted = OpenProcess(PROCESS_ALL_ACCESS, FALSE, again);
  HWND window = WaitForWindow(again, "Quillory");
  EXPECT_TRUE(window);
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  // A copy that does not end within 30 seconds of WM_CLOSE is terminated, so it cannot outlive the
  // test.
  if (WaitForSingleObject(restarted, 30000) != WAIT_OBJECT_0) TerminateProcess(restarted, 1);
  CloseHandle(restarted);
  DeleteFileA((program.Base() + "Bin\\Quillory.vxf").c_str());
}
