#include "capture/SafeSuspension.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

// Threads kept suspended only where they hold and await none of the locks the handling
// needs: a thread holding a heap's lock for good, one waiting for it, one taking it half
// of the time, and an idle one while another thread holds a lock.

namespace {

// A thread of its own that runs `work` until the object goes.
struct TBusyThread {
  explicit TBusyThread(void (*work)(TBusyThread&), HANDLE heap = nullptr) : Heap(heap), Work(work) {
    Thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    while (Rounds == 0) Sleep(1);
  }
  ~TBusyThread() {
    Stop = true;
    SetEvent(Release);
    WaitForSingleObject(Thread, INFINITE);
    CloseHandle(Thread);
    CloseHandle(Release);
  }
  static DWORD WINAPI Run(void* self) {
    static_cast<TBusyThread*>(self)->Work(*static_cast<TBusyThread*>(self));
    return 0;
  }

  HANDLE Heap;
  void (*Work)(TBusyThread&);
  HANDLE Release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> Stop = false;
  std::atomic<unsigned> Rounds = 0;
  HANDLE Thread = nullptr;
};

void Spin() {
  for (int i = 0; i < 5000; ++i) __builtin_ia32_pause();
}

void HoldHeapUntilReleased(TBusyThread& thread) {
  HeapLock(thread.Heap);
  ++thread.Rounds;
  WaitForSingleObject(thread.Release, INFINITE);
  HeapUnlock(thread.Heap);
}

void HoldHeapHalfTheTime(TBusyThread& thread) {
  while (!thread.Stop) {
    HeapLock(thread.Heap);
    Spin();
    HeapUnlock(thread.Heap);
    Spin();
    ++thread.Rounds;
  }
}

void WaitForHeap(TBusyThread& thread) {
  ++thread.Rounds;
  HeapFree(thread.Heap, 0, HeapAlloc(thread.Heap, 0, 16));
}

void WaitIdle(TBusyThread& thread) {
  ++thread.Rounds;
  WaitForSingleObject(thread.Release, INFINITE);
}

bool StaysSuspended(HANDLE thread) {
  const DWORD count = SuspendThread(thread);
  ResumeThread(thread);
  return count >= 1;
}

}  // namespace

TEST(SafeSuspension, LeavesAThreadRunningThatHoldsAHeapsLock) {
  HANDLE heap = HeapCreate(0, 0, 0);
  {
    TBusyThread holder(HoldHeapUntilReleased, heap);
    TSafeSuspension suspension(1);
    EXPECT_FALSE(suspension.Suspend(holder.Thread));
    EXPECT_FALSE(StaysSuspended(holder.Thread));
  }
  HeapDestroy(heap);
}

TEST(SafeSuspension, SuspendsAThreadOutsideTheLockItTakesAgainAndAgain) {
  TBusyThread user(HoldHeapHalfTheTime, GetProcessHeap());
  TSafeSuspension suspension(1);
  ASSERT_TRUE(suspension.Suspend(user.Thread));
  // Were the lock the suspended thread's, this would wait for good.
  HeapFree(GetProcessHeap(), 0, HeapAlloc(GetProcessHeap(), 0, 100));
  const unsigned rounds = user.Rounds;
  Sleep(50);
  EXPECT_EQ(user.Rounds, rounds);
  ResumeThread(user.Thread);
}

// The waiter would be handed the lock when its holder lets it go.
TEST(SafeSuspension, LeavesAThreadRunningThatWaitsForAHeapsLock) {
  HANDLE heap = HeapCreate(0, 0, 0);
  {
    TBusyThread holder(HoldHeapUntilReleased, heap);
    TBusyThread waiter(WaitForHeap, heap);
    // Until the scheduler lets the waiter reach the lock, suspending it is safe; from then
    // on it must be left running.
    bool suspended = true;
    for (int i = 0; i < 500 && suspended; ++i) {
      suspended = TSafeSuspension(1).Suspend(waiter.Thread);
      if (suspended) ResumeThread(waiter.Thread);
    }
    EXPECT_FALSE(suspended);
    EXPECT_FALSE(StaysSuspended(waiter.Thread));
    SetEvent(holder.Release);
  }
  HeapDestroy(heap);
}

TEST(SafeSuspension, SuspendsAnIdleThreadWhileAThreadThatRunsHoldsALock) {
  HANDLE heap = HeapCreate(0, 0, 0);
  {
    TBusyThread holder(HoldHeapUntilReleased, heap);
    TBusyThread idle(WaitIdle);
    TSafeSuspension suspension(1);
    ASSERT_TRUE(suspension.Suspend(idle.Thread));
    EXPECT_TRUE(StaysSuspended(idle.Thread));
    ResumeThread(idle.Thread);
  }
  HeapDestroy(heap);
}
