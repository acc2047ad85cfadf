#include "delivery/SendThread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(SendThread, InlineHandlingSendsAtOnce) {
  DWORD ranOn = 0;
  StartSendReport(true, true, [&] { ranOn = GetCurrentThreadId(); });
  EXPECT_EQ(ranOn, GetCurrentThreadId());
  StartSendReport(false, false, [&] { ranOn = 0; });
  EXPECT_EQ(ranOn, 0u);
}

TEST(SendThread, BackgroundSendingHoldsTheHandlingLockAtHighestPriority) {
  std::atomic<bool> started = false, finished = false;
  std::atomic<int> priority = 0;
  std::atomic<DWORD> ranOn = 0;
  StartSendReport(true, false, [&] {
    ranOn = GetCurrentThreadId();
    priority = GetThreadPriority(GetCurrentThread());
    started = true;
    Sleep(200);
    finished = true;
  });
  while (!started) Sleep(1);
  WaitForHandling();  // a later exception waits for the whole delivery
  EXPECT_TRUE(finished);
  EXPECT_NE(ranOn, GetCurrentThreadId());
  EXPECT_EQ(priority, THREAD_PRIORITY_HIGHEST);
}

}  // namespace
