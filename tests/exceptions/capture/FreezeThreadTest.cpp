/*
 * Tests the freeze watchdog against a visible top-level window owned by the test thread. SetUp
 * makes a module options object the running one, sets a timeout of 1, activates it, creates the
 * window and only then switches the watchdog on, pumping messages so the window's first messages
 * are handled. Each test then blocks the test thread with BlockMainThread and pumps again, and
 * RecordReport collects whatever reaches the handling procedure into `reports` under
 * `reportsLock`. Reports carry the class name, the message, the thread ID and whether the captured
 * call stack passes through BlockMainThread.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CaptureTestSupport.h"
#include "capture/FreezeThread.h"
#include "capture/VeltrixModuleOptionsEx.h"
#include "debuginfo/CallStackBuilder.h"
#include "debuginfo/ModuleRegistry.h"

// The freeze watchdog against a real main window whose thread stops answering.

namespace {

// noinline and the empty asm keep this a real frame with its own address inside the blocked
// thread's stack, which RecordReport looks for.
[[gnu::noinline]] void BlockMainThread(DWORD milliseconds) {
  Sleep(milliseconds);
  asm volatile("");
}

struct TFrozenReport {
  std::string ClassName;
  std::string Message;
  DWORD ThreadID = 0;
  bool CallsBlockingFunction = false;
};

std::mutex reportsLock;
std::vector<TFrozenReport> reports;

bool RecordReport(const THandlingRequest& request) {
  TFrozenReport report{request.Thrown.ClassName(), request.Thrown.Message(), request.Notice.ThreadID};
  // Addresses are handled as 32-bit values, as the stack items' Address fields are compared
  // against it.
  const auto blocking = reinterpret_cast<uint32_t>(&BlockMainThread);
  const auto stack = BuildThreadCallStack(request.Address, request.Notice.Frame, request.Notice.StackTop,
                                          request.Notice.ThreadID);
  // The unsigned subtraction wraps for addresses below the function, so only Start to Start+31
  // match: blocking+12 gives 12 and counts, blocking-4 gives about four billion and does not.
  for (int i = 0; i < stack->Count(); ++i)
    report.CallsBlockingFunction |= stack->Items(i)->Address - blocking < 32;
  std::lock_guard<std::mutex> guard(reportsLock);
  reports.push_back(report);
  return true;
}

// Tick differences are unsigned, so the elapsed time stays right even if GetTickCount wraps during
// the wait; each round drains every queued message before sleeping 10 ms.
void PumpMessagesFor(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < milliseconds) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(10);
  }
}

class FreezeWatchdog : public testing::Test {
 protected:
  void SetUp() override {
    reports.clear();
    CreateModulesRegistry();
    RunningModuleOptions = options_.get();
    // The test treats this timeout as one second: a 3000 ms block must be reported, a 500 ms block
    // must not.
    options_->SetFreezeTimeout(1);
    options_->SetActive(true);
    window_ = CreateWindowExA(0, "STATIC", "Freeze", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                              nullptr, nullptr, nullptr);
    options_->SetFreezeActivate(true);
    PumpMessagesFor(300);
  }
  void TearDown() override {
    // The watchdog is switched off before its window is destroyed, and the registry is freed last.
    options_->SetFreezeActivate(false);
    DestroyWindow(window_);
    FreeModulesRegistry();
  }

  // Members are destroyed in reverse order, so options_ goes before capture_, and capture_ is
  // still installed while the options wind down.
  TInstalledCapture capture_{RecordReport};
  std::unique_ptr<TVeltrixModuleOptionsEx> options_ = TVeltrixModuleOptions::Create<TVeltrixModuleOptionsEx>("", false);
  HWND window_ = nullptr;
};

TEST_F(FreezeWatchdog, ReportsAMainThreadSilentForTheTimeoutOnceWithItsCallStack) {
  ASSERT_TRUE(FreezeThreadRunning());
  // The 3000 ms block lasts three timeouts yet must give exactly one report; the 500 ms block
  // stays under the timeout and must give none.
  for (DWORD blocked : {3000, 500}) {
    SCOPED_TRACE(blocked);
    reports.clear();
    BlockMainThread(blocked);
    // The pump after the block lets the thread answer the window again before the lock is taken
    // and the reports are read.
    PumpMessagesFor(400);
    std::lock_guard<std::mutex> guard(reportsLock);
    if (blocked < 1000) {
      EXPECT_TRUE(reports.empty());
      continue;
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].ClassName, "EFrozenApplication");
    EXPECT_EQ(reports[0].Message, "The application seems to be frozen.");
    EXPECT_EQ(reports[0].ThreadID, GetCurrentThreadId());
    EXPECT_TRUE(reports[0].CallsBlockingFunction);
  }
}

TEST_F(FreezeWatchdog, LeavesTheMainThreadAloneWhileAHandlingRuns) {
  // The handling ends after the main thread answers again: a watchdog that waited for it
  // would report a freeze that was over.
  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // The lock is held for 2500 ms, longer than the 2000 ms block, so the main thread's whole
  // silence falls inside the handling.
  std::thread handling([&] {
    TMainHandlingLock lock;
    SetEvent(held);
    Sleep(2500);
  });
  WaitForSingleObject(held, INFINITE);
  BlockMainThread(2000);
  handling.join();
  PumpMessagesFor(300);
  EXPECT_TRUE(reports.empty());
  CloseHandle(held);
}

TEST_F(FreezeWatchdog, AMainWindowDestroyedIsNeverReportedFrozen) {
  // The watchdog keeps the window it found; a program busy after closing it is no freeze.
  DestroyWindow(window_);
  // Cleared so that TearDown does not destroy the window a second time.
  window_ = nullptr;
  BlockMainThread(2000);
  PumpMessagesFor(300);
  std::lock_guard<std::mutex> guard(reportsLock);
  EXPECT_TRUE(reports.empty());
}

TEST_F(FreezeWatchdog, RunsWhileTheRunningOptionsSwitchItOn) {
  // This object is never made the running options, so its switches must leave the watchdog as it
  // is.
  auto other = TVeltrixModuleOptions::Create<TVeltrixModuleOptionsEx>("", false);
  other->SetActive(true);
  other->SetFreezeActivate(false);
  EXPECT_TRUE(FreezeThreadRunning()) << "other options switch nothing";
  // The thread ID tells a restarted watchdog from the running one.
  const DWORD watchdog = FreezeWatchdogThreadID;
  options_->SetFreezeActivate(true);
  EXPECT_EQ(FreezeWatchdogThreadID, watchdog) << "the same value starts no second watchdog";
  options_->SetActive(false);
  EXPECT_FALSE(FreezeThreadRunning());
  options_->SetActive(true);
  EXPECT_TRUE(FreezeThreadRunning());
  options_->SetFreezeActivate(false);
  EXPECT_FALSE(FreezeThreadRunning());
}

}  // namespace
