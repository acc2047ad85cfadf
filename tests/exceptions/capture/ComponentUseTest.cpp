/*
 * Checks that switching the component off waits for uses held in running threads. TUseHolder
 * starts a thread that opens a TComponentUse, signals Entered and then stays inside the use until
 * Leave is set. Its destructor sets Leave, joins the thread and closes all three handles.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "capture/ComponentUse.h"

namespace {

// Every wait is bounded, so a hang fails the test instead of blocking it forever.
constexpr DWORD kHangBoundMs = 60000;

struct TUseHolder {
  // Both events are manual-reset. Leave, once set by a test, stays set, so the destructor's second
  // SetEvent and its join still return.
  HANDLE Entered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE Leave = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE Thread = nullptr;

  TUseHolder() {
    Thread = CreateThread(nullptr, 0, Hold, this, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(Entered, kHangBoundMs), WAIT_OBJECT_0);
  }
  ~TUseHolder() {
    SetEvent(Leave);
    WaitForSingleObject(Thread, kHangBoundMs);
    for (HANDLE handle : {Entered, Leave, Thread}) CloseHandle(handle);
  }

  static DWORD WINAPI Hold(void* parameter) {
    auto* holder = static_cast<TUseHolder*>(parameter);
    TComponentUse use;
    SetEvent(holder->Entered);
    WaitForSingleObject(holder->Leave, INFINITE);
    return 0;
  }
};

DWORD WINAPI SwitchOff(void*) {
  SwitchComponentOff();
  return 0;
}

}  // namespace

TEST(ComponentUseTest, SwitchingOffWaitsForAUseInARunningThread) {
  SwitchComponentOn();
  TUseHolder holder;
  EXPECT_EQ(ComponentUsesInRunningThreads(), 1);
  HANDLE switching = CreateThread(nullptr, 0, SwitchOff, nullptr, 0, nullptr);
  // Still waiting while the use goes on; done once it ends.
  EXPECT_EQ(WaitForSingleObject(switching, 200), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(holder.Leave);
  EXPECT_EQ(WaitForSingleObject(switching, kHangBoundMs), WAIT_OBJECT_0);
  EXPECT_EQ(ComponentUsesInRunningThreads(), 0);
  CloseHandle(switching);
}

TEST(ComponentUseTest, AThreadKilledInsideAUseHoldsNothingUp) {
  SwitchComponentOn();
  TUseHolder holder;
  ASSERT_EQ(ComponentUsesInRunningThreads(), 1);
  // Terminating the thread skips the use's destructor, yet the count must still drop to zero.
  TerminateThread(holder.Thread, 1);
  ASSERT_EQ(WaitForSingleObject(holder.Thread, kHangBoundMs), WAIT_OBJECT_0);
  EXPECT_EQ(ComponentUsesInRunningThreads(), 0);
  SwitchComponentOff();
  // Off: a new use does not begin.
  TComponentUse use;
  // With the component off, the use converts to false.
  EXPECT_FALSE(use);
}
