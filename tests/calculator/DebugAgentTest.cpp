/*
 * Tests the debug agent, which sends diagnostic text to a top-level window titled "Debug Server"
 * as WM_COPYDATA messages. TDebugServerWindow plays that window: it creates the window on its own
 * thread, hands the handle back through a promise, and stores each payload under a mutex until
 * Received copies the list out. Each test installs the agent's diagnostics, triggers them through
 * IsNthDayOfMonthByWeekMask or sends directly, and then calls SetDiagnosticSender(nullptr) so
 * later tests start without a sender. Every expected message begins with the computer name and
 * user name, each followed by a tab.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Calendar.h"
#include "DebugAgent.h"
#include "Diagnostics.h"
#include "rt/FormatDateTime.h"

namespace {

// A stand-in for the debug-server program: a top-level window titled "Debug Server" on a
// thread of its own that records every copy-data message it receives.
class TDebugServerWindow {
 public:
  // Blocks on the future until Run has created the window, so window_ is set before any test looks
  // for it. The promise is a local captured by reference, and get returns only after Run has
  // called set_value.
  TDebugServerWindow() {
    std::promise<HWND> created;
    std::future<HWND> window = created.get_future();
    thread_ = std::thread([this, &created] { Run(created); });
    window_ = window.get();
  }
  ~TDebugServerWindow() {
    // DefWindowProcA answers WM_CLOSE by destroying the window, and WM_DESTROY posts the quit
    // message that ends Run's loop, so the join below returns.
    PostMessageA(window_, WM_CLOSE, 0, 0);
    thread_.join();
  }

  // Returns a copy taken under the lock, because the window thread may still be appending.
  std::vector<std::string> Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The user-data slot is zero until Run stores this, so messages sent during CreateWindowA fall
    // through to DefWindowProcA.
    auto* self = reinterpret_cast<TDebugServerWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_COPYDATA && self) {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      const char* bytes = static_cast<const char*>(data->lpData);
      // The text arrives with its terminating NUL, and no record type.
      std::string text = data->dwData == 0 && data->cbData > 0 && bytes[data->cbData - 1] == '\0'
                             ? std::string(bytes, data->cbData - 1)
                             : "<malformed>";
      // A payload with a nonzero record type, no bytes, or no final NUL is stored as
      // "<malformed>", so a bad format fails the comparison instead of going missing.
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->received_.push_back(text);
      return TRUE;
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
  }

  void Run(std::promise<HWND>& created) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "TestDebugServer";
    // A later server in the same process finds the class already registered, and the result is not
    // checked, so creation goes on.
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("TestDebugServer", "Debug Server", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
    // Set before the handle is published, so the first WM_COPYDATA sent by a test already finds
    // this object.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    created.set_value(window);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  }

  std::thread thread_;
  HWND window_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> received_;
};

// The text every message starts with, for example "PC\tuser\t" for a computer named PC.
std::string Prefix() { return GetComputerNameText() + "\t" + GetUserNameText() + "\t"; }

}  // namespace

TEST(DebugAgent, NamesOfComputerAndUser) {
  char name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetComputerNameA(name, &size));
  EXPECT_EQ(name, GetComputerNameText());
  EXPECT_NE("", GetUserNameText());
  // Requires a real user name: neither empty nor the literal checked here.
  EXPECT_NE("Unkown", GetUserNameText());
}

TEST(DebugAgent, DiagnosticsReachTheDebugServerWindow) {
  TDebugServerWindow server;
  ASSERT_NE(nullptr, FindDebugServerWindow());
  InstallDebugAgentDiagnostics();
  EXPECT_TRUE(IsNthDayOfMonthByWeekMask(5, 127, MakeDate(2024, 2, 29)));
  // Detaches the sender after the calendar call, so only the two direct sends add messages.
  SetDiagnosticSender(nullptr);
  EXPECT_TRUE(SendDebugAgentMessage("SenderNameOf25Characters!", DebugAgentLevel, "cut"));
  EXPECT_TRUE(SendDebugAgentMessage("", DebugAgentLevel, ""));

  const std::vector<std::string> received = server.Received();
  ASSERT_EQ(3u, received.size());
  std::string flagLines;
  // The expected listing has one "n: 1" line for each n from 1 to 31.
  for (int i = 1; i <= 31; ++i) flagLines += std::to_string(i) + ": 1\r\n";
  EXPECT_EQ(Prefix() + "CommUnit\tIsNthDayOfMonthByWeekMask: Result: True \r\niDay: 29 \r\niInstance: 5 \r\n"
                       "iWeekMask: 127 \r\ndtDate: " + DateToStr(MakeDate(2024, 2, 29)) + " \r\narriWeekMask: " +
                flagLines + " \r\n",
            received[0]);
  // The 25-character sender arrives cut to its first 18 characters.
  EXPECT_EQ(Prefix() + "SenderNameOf25Char\tcut", received[1]);
  // An empty sender and empty text still give the prefix and the tab between them.
  EXPECT_EQ(Prefix() + "\t", received[2]);
}

TEST(DebugAgent, NothingIsSentWithoutADebugServer) {
  {
    TDebugServerWindow server;
  }
  // The window is gone once the server's destructor has joined its thread.
  EXPECT_EQ(nullptr, FindDebugServerWindow());
  EXPECT_FALSE(SendDebugAgentMessage("Comm", DebugAgentLevel, "lost"));
  InstallDebugAgentDiagnostics();
  // The diagnostic call still returns its own result when nothing can receive the message.
  EXPECT_FALSE(IsNthDayOfMonthByWeekMask(1, 2, MakeDate(2024, 6, 4)));  // the caller goes on
  SetDiagnosticSender(nullptr);
}

TEST(DebugAgent, ADebugServerStartedLaterReceivesTheNextDiagnostics) {
  InstallDebugAgentDiagnostics();
  for (int day = 1; day <= 28; ++day) IsNthDayOfMonthByWeekMask(1, 2, MakeDate(2024, 6, day));
  TDebugServerWindow server;
  Sleep(250);
  // Only these two calls reach the server. None of the 28 calls made before it existed is kept and
  // delivered later.
  EXPECT_TRUE(IsNthDayOfMonthByWeekMask(1, 2, MakeDate(2024, 6, 3)));
  EXPECT_TRUE(IsNthDayOfMonthByWeekMask(5, 127, MakeDate(2024, 6, 30)));
  SetDiagnosticSender(nullptr);
  const std::vector<std::string> received = server.Received();
  ASSERT_EQ(2u, received.size());
  EXPECT_NE(std::string::npos, received[0].find("Result: True \r\niDay: 3 \r\n"));
  EXPECT_NE(std::string::npos, received[1].find("Result: True \r\niDay: 30 \r\n"));
}
