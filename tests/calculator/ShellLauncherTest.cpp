/*
 * Checks the texts that explain a failed shell launch. A checked launch that fails must show its
 * text in an "Error" box owned by the given window, and one that succeeds shows no box. A helper
 * thread watches for the box, records its text and owner, and dismisses it, so no test waits on a
 * user.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "ShellLauncher.h"
#include "support/ProcessWindow.h"

namespace {

// Closes the first message box captioned "Error" of this process and keeps its text.
class TErrorBoxCloser {
 public:
  // The thread starts in the member initializer; thread_ is declared last, so text_, owner_ and
  // stop_ already exist when Run touches them.
  TErrorBoxCloser() : thread_([this] { Run(); }) {}
  ~TErrorBoxCloser() {
    stop_ = true;
    thread_.join();
  }
  const std::string& Text() const { return text_; }
  HWND Owner() const { return owner_; }

 private:
  void Run() {
    // Polls at most 1000 times 10 ms, about ten seconds, and stops early once the destructor sets
    // stop_.
    for (int i = 0; i < 1000 && !stop_; ++i) {
      if (HWND box = FindOwnWindow("#32770", "Error")) {
        char text[2048] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        text_ = text;
        owner_ = GetWindow(box, GW_OWNER);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return;
      }
      Sleep(10);
    }
  }

  std::string text_;
  HWND owner_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

TEST(ShellLauncher, ErrorTexts) {
  EXPECT_EQ("The specified file was not found.\r\n\r\n\r\nTo success executing this application: \r\n"
            "1, please make sure that C:\\Tools\\x.exe\r\n   is not corrupted or deleted, or \r\n"
            "2, you have installed this application or component properly, or \r\n"
            "3, the file has been associated with the right application, or \r\n"
            "4, your computer is not locked.\r\n\r\nPlease take corrective actions and try again.",
            ShellExecuteErrorText(2, "C:\\Tools\\x.exe"));
  const struct {
    int code;
    const char* reason;
  } reasons[] = {
      {0, "The operating system is out of memory or resources."},
      {11, "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)."},
      {30, "The DDE transaction could not be completed because other DDE transactions were being processed."},
      {32, "The specified dynamic-link library was not found."},
  };
  // Each listed code's text begins with its reason followed by a line break.
  for (const auto& r : reasons) EXPECT_EQ(0u, ShellExecuteErrorText(r.code, "f").find(r.reason + std::string("\r\n")));
  // These codes yield no text at all; 33 and 42 lie above 32, the range ShellExecute returns on
  // success.
  for (int silent : {1, 4, 33, 42, -1}) EXPECT_EQ("", ShellExecuteErrorText(silent, "f")) << silent;
}

TEST(ShellLauncher, FailedLaunchIsExplainedInABoxOwnedByTheCaller) {
  HWND owner = CreateWindowA("STATIC", "Owner", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, owner);
  const std::string missing = "C:\\windows\\no-such-program-here.exe";
  TErrorBoxCloser closer;
  // An empty verb and a missing file must produce the code 2 text word for word, in a box owned by
  // the given window.
  EXPECT_FALSE(ShellExecuteChecked(owner, "", missing, SW_SHOWNORMAL, "", ""));
  EXPECT_EQ(ShellExecuteErrorText(2, missing), closer.Text());
  EXPECT_EQ(owner, closer.Owner());
  DestroyWindow(owner);
}

TEST(ShellLauncher, SuccessfulLaunchShowsNothing) {
  TErrorBoxCloser closer;
  EXPECT_TRUE(ShellExecuteChecked(nullptr, "open", "cmd.exe", SW_HIDE, "C:\\windows", "/c exit 0"));
  EXPECT_EQ("", closer.Text());
}
