/*
 * Exercises system helpers used by the handling. These cover the module file name, computer name
 * and Windows version, an internet-style date text, the process's windows and their bounding
 * rectangle, clipboard text, and overriding the exception message shown. The window test depends
 * on call order: SnapshotWindows records the windows existing at that moment, and IsNewWindow is
 * judged against the latest snapshot.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "capture/EngineSystem.h"
#include "rt/DateTime.h"

// Names, windows and the clipboard as the handling asks for them.

namespace {

TEST(EngineSystem, ModuleNames) {
  const std::string name = ModuleFileName(nullptr);
  EXPECT_NE(name.find("EngineSystemTest.exe"), std::string::npos) << name;
  EXPECT_TRUE(HasModuleFileName(GetModuleHandleA("kernel32.dll")));
  // 0x10 is not a loaded module handle, so no file name is found for it.
  EXPECT_FALSE(HasModuleFileName(reinterpret_cast<HMODULE>(0x10)));
  EXPECT_FALSE(ComputerNameText().empty());
  // A NetBIOS computer name has at most 15 characters.
  EXPECT_LE(ComputerNameText().size(), 15u);
  EXPECT_EQ(WindowsVersionName().rfind("Microsoft Windows ", 0), 0u);
}

TEST(EngineSystem, InternetDateHasEnglishNamesAndTheZoneOffset) {
  const std::string text = InternetDateText(EncodeDate(2026, 12, 12) + EncodeTime(15, 7, 9, 0));
  EXPECT_EQ(text.substr(0, 26), "Sat, 12 Dec 2026 15:07:09 ") << text;
  // The fixed part takes 26 characters. A signed four-digit zone offset such as "+0100" adds 5,
  // giving 31: the sign sits at index 26 and the minutes at 29 and 30.
  ASSERT_EQ(text.size(), 31u);
  EXPECT_TRUE(text[26] == '+' || text[26] == '-');
  EXPECT_EQ(text.substr(29), "00");
}

HWND MakeWindow(DWORD exStyle, DWORD style) {
  return CreateWindowExA(exStyle, "STATIC", "", style, 10, 20, 100, 50, nullptr, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
}

TEST(EngineSystem, ProcessWindows) {
  SnapshotWindows();
  HWND tool = MakeWindow(WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE);
  HWND main = MakeWindow(0, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND hidden = MakeWindow(0, WS_OVERLAPPEDWINDOW);
  // The tool window and the hidden window are passed over, so the visible overlapped window is the
  // one chosen.
  EXPECT_EQ(FindProcessMainWindow(GetCurrentProcessId()), main);
  EXPECT_TRUE(IsOwnProcessWindow(main));
  EXPECT_FALSE(IsOwnProcessWindow(GetDesktopWindow()));
  EXPECT_TRUE(IsNewWindow(main));
  SnapshotWindows();
  EXPECT_FALSE(IsNewWindow(main));
  const RECT rect = ProcessWindowsRect(GetCurrentProcessId());
  // All three windows were created at (10, 20), so the union starts there.
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  for (HWND window : {tool, main, hidden}) DestroyWindow(window);
  const RECT none = ProcessWindowsRect(GetCurrentProcessId());
  // With no windows left, the rectangle's edges are -1.
  EXPECT_EQ(none.left, -1);
  EXPECT_EQ(none.bottom, -1);
  EXPECT_EQ(FindProcessMainWindow(GetCurrentProcessId()), nullptr);
}

TEST(EngineSystem, ClipboardText) {
  CopyTextToClipboard("report text");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), "report text");
  GlobalUnlock(data);
  CloseClipboard();
}

TEST(EngineSystem, ExceptionMessageOverride) {
  SetLastExceptionMessage("own message");
  EXPECT_EQ(ExceptionMessageToShow(), "own message");
  OverrideExceptionMessage("custom");
  EXPECT_EQ(ExceptionMessageToShow(), "custom");
  // An empty override falls back to the message last set.
  OverrideExceptionMessage("");
  EXPECT_EQ(ExceptionMessageToShow(), "own message");
}

}  // namespace
