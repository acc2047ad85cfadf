#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "QuilloryCommands.h"
#include "RunningProgram.h"
#include "support/FileText.h"

// Quillory built with leak checking on, started and closed as a user would. A run of the
// program's own code leaves nothing behind; the deliberate leak of the test build is
// reported when the program ends, with the call that allocated it.
namespace {

HWND WaitLongForWindow(DWORD processId, const std::string& caption) {
  for (int i = 0; i < 600; ++i, Sleep(50))
    for (HWND window : VisibleWindowsOf(processId))
      if (WindowText(window) == caption) return window;
  return nullptr;
}

// Closes a dialog of the component as a user would, after it has been drawn.
void CloseOncePainted(HWND dialog) {
  WaitUntilPainted(dialog);
  PostMessageA(dialog, WM_CLOSE, 0, 0);
}

class QuilloryLeakCheck : public testing::Test {
 protected:
  void SetUp() override { SetEnvironmentVariableA("QUILLORY_LEAK_PROBE", nullptr); }
  void TearDown() override { SetEnvironmentVariableA("QUILLORY_LEAK_PROBE", nullptr); }
};

TEST_F(QuilloryLeakCheck, ACleanRunReportsNothingAtExit) {
  RunningProgram program(true, QUILLORY_LEAK_CHECK_EXE);
  ASSERT_NE(program.Window(), nullptr);
  for (unsigned command : {cmAddBasic, cmCompare, cmCountCalculate, cmAbout}) {
    PostMessageA(program.Window(), WM_COMMAND, command, 0);
    if (command == cmAbout) {
      HWND about = WaitLongForWindow(program.ProcessId(), "About Quillory");
      ASSERT_TRUE(about);
      PostMessageA(about, WM_CLOSE, 0, 0);
      ASSERT_TRUE(WaitUntilGone(about));
    }
  }
  PostMessageA(program.Window(), WM_CLOSE, 0, 0);
  const bool ended = program.WaitForExit(30000);
  EXPECT_TRUE(ended) << "no leak report stops the program's end";
  if (!ended)  // the report's dialog: closed, so that the log shows what was found
    if (HWND dialog = WaitLongForWindow(program.ProcessId(), "Error occurred")) {
      CloseOncePainted(dialog);
      program.WaitForExit(30000);
    }
  EXPECT_EQ(ReadFileText(program.Base() + "Bin\\Quillory.vxf"), "");
  DeleteFileA((program.Base() + "Bin\\Quillory.vxf").c_str());
}

TEST_F(QuilloryLeakCheck, ADeliberateLeakIsReportedAtExitWithTheCallThatAllocatedIt) {
  SetEnvironmentVariableA("QUILLORY_LEAK_PROBE", "1");
  RunningProgram program(false, QUILLORY_LEAK_CHECK_EXE);
  ASSERT_NE(program.Window(), nullptr);
  PostMessageA(program.Window(), WM_CLOSE, 0, 0);
  HWND dialog = WaitLongForWindow(program.ProcessId(), "Error occurred");
  ASSERT_TRUE(dialog) << "the leak report's dialog after the main window closed";
  CloseOncePainted(dialog);
  ASSERT_TRUE(program.WaitForExit(30000));
  const std::string log = ReadFileText(program.Base() + "Bin\\Quillory.vxf");
  DeleteFileA((program.Base() + "Bin\\Quillory.vxf").c_str());
  EXPECT_NE(log.find("EMemoryLeak"), std::string::npos) << log;
  // The object (56 bytes) with the part its constructor made (48), and the data block: each
  // under its own caption, placed at the line of the allocating call.
  EXPECT_NE(log.find("Memory Leak: Total size=204 - Count=2"), std::string::npos);
  const std::string stack = log.substr(std::min(log.find("Call Stack Information"), log.size()), 3000);
  for (const char* caption : {"|+Memory Leak: Type=TLeakProbe; Total size=104; Count=1",
                              "|+Memory Leak: Type=Data; Total size=100; Count=1"})
    EXPECT_NE(stack.find(caption), std::string::npos) << stack;
  EXPECT_TRUE(std::regex_search(stack, std::regex("\\|LeakProbe.cpp *\\|[^|]*\\|LeakOnStartUp *\\|[0-9]+\\[[0-9]+\\]")))
      << stack;
}

// The leak report at the end of the process shows its pages as any report does.
TEST_F(QuilloryLeakCheck, TheLeakReportsCallStackPageListsTheLeaks) {
  SetEnvironmentVariableA("QUILLORY_LEAK_PROBE", "3");
  RunningProgram program(false, QUILLORY_LEAK_CHECK_EXE);
  ASSERT_NE(program.Window(), nullptr);
  PostMessageA(program.Window(), WM_CLOSE, 0, 0);
  HWND dialog = WaitLongForWindow(program.ProcessId(), "Error occurred");
  ASSERT_TRUE(dialog) << "the leak report's dialog after the main window closed";
  HWND tabs = GetDlgItem(dialog, 1000);
  ASSERT_TRUE(tabs);
  PostMessageA(tabs, WM_KEYDOWN, VK_RIGHT, 0);  // from General to Call Stack
  LRESULT rows = 0;
  for (int i = 0; i < 100 && rows == 0 && !program.WaitForExit(0); ++i, Sleep(50))
    for (HWND list : Descendants(dialog, WC_LISTVIEWA))
      if (IsWindowVisible(list)) rows = SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  // Each leak: its caption and the five calls from the allocation to the module table's
  // start-up (a stale return address left on the stack may add one).
  EXPECT_GE(rows, 2 * 6) << "the two leaks, each a caption and its calls";
  CloseOncePainted(dialog);
  ASSERT_TRUE(program.WaitForExit(30000));
  DWORD exitCode = ~0u;
  GetExitCodeProcess(program.Process(), &exitCode);
  EXPECT_EQ(exitCode, 0u);
  DeleteFileA((program.Base() + "Bin\\Quillory.vxf").c_str());
}

// The report of the thread's exception fills the component's state; the static
// destructors free it before the leak report, which must not use what they freed.
TEST_F(QuilloryLeakCheck, AnExceptionReportedDuringTheRunLeavesTheLeakReportAtExitWhole) {
  SetEnvironmentVariableA("QUILLORY_LEAK_PROBE", "2");
  RunningProgram program(false, QUILLORY_LEAK_CHECK_EXE);
  ASSERT_NE(program.Window(), nullptr);
  HWND exceptionDialog = WaitLongForWindow(program.ProcessId(), "Error occurred");
  ASSERT_TRUE(exceptionDialog) << "the thread's exception is reported";
  CloseOncePainted(exceptionDialog);
  ASSERT_TRUE(WaitUntilGone(exceptionDialog));
  PostMessageA(program.Window(), WM_CLOSE, 0, 0);
  HWND leakDialog = WaitLongForWindow(program.ProcessId(), "Error occurred");
  ASSERT_TRUE(leakDialog) << "the leak report's dialog after the main window closed";
  CloseOncePainted(leakDialog);
  ASSERT_TRUE(program.WaitForExit(30000));
  DWORD exitCode = ~0u;
  GetExitCodeProcess(program.Process(), &exitCode);
  EXPECT_EQ(exitCode, 0u);
  const std::string log = ReadFileText(program.Base() + "Bin\\Quillory.vxf");
  DeleteFileA((program.Base() + "Bin\\Quillory.vxf").c_str());
  EXPECT_NE(log.find("'32.01.' is not a valid date"), std::string::npos) << log;
  const size_t leakReport = log.find("2.5 Type          : EMemoryLeak");
  ASSERT_NE(leakReport, std::string::npos) << log;
  for (const char* caption : {"|+Memory Leak: Type=TLeakProbe; Total size=104; Count=1",
                              "|+Memory Leak: Type=Data; Total size=100; Count=1"})
    EXPECT_NE(log.find(caption, leakReport), std::string::npos) << log.substr(leakReport);
}

}  // namespace
