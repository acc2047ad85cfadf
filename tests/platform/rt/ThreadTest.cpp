/*
 * Tests TThread. Threads are made suspended, run Execute once started, and report their return
 * value, their termination and any exception that escapes Execute. Each subclass drives one
 * behaviour: TPollingThread signals an event and then polls Terminated; TFailingThread throws or
 * faults; TSelfFreeingThread deletes itself; TSynchronizingThread hands calls to the main thread.
 * The Synchronize tests need the main thread to run the queued calls, either inside WaitFor or
 * through its own loop over SyncEvent and CheckSynchronize.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "rt/ExceptProc.h"
#include "rt/OsExceptions.h"
#include "rt/RaiseHook.h"
#include "rt/Synchronize.h"
#include "rt/Thread.h"
#include "rt/UnwindTables.h"


namespace {

// Runs until terminated; tells the test which thread ran it.
class TPollingThread : public TThread {
 public:
  // Written by the worker and read by the test, so it is atomic.
  std::atomic<DWORD> RanOn = 0;
  // Manual-reset event, unsignalled until Execute starts, so the test can tell whether Execute
  // ever ran.
  HANDLE Running = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ~TPollingThread() override { CloseHandle(Running); }

 protected:
  void Execute() override {
    RanOn = GetCurrentThreadId();
    SetEvent(Running);
    while (!Terminated()) Sleep(1);
    // WaitFor returns this value once Terminate has ended the loop.
    ReturnValue = 42;
  }
};

class TFailingThread : public TThread {
 public:
  explicit TFailingThread(bool fault) : fault_(fault) {}

 protected:
  void Execute() override {
    // Reading address 0 faults. With fault conversion installed, the fault leaves Execute as
    // EAccessViolation and the throw below is not reached.
    if (fault_) ReturnValue = *static_cast<volatile int*>(nullptr);
    throw EConvertError("'abc' is not a valid integer value");
  }

 private:
  bool fault_;
};

// Set by the destructor. The test polls it because the object is deleted on its own thread.
std::atomic<bool> selfFreed;
class TSelfFreeingThread : public TThread {
 public:
  // Set before Start, so the object is deleted once Execute returns.
  TSelfFreeingThread() { FreeOnTerminate = true; }
  ~TSelfFreeingThread() override { selfFreed = true; }

 protected:
  void Execute() override {}
};

class TSynchronizingThread : public TThread {
 public:
  DWORD SynchronizedOn = 0;
  std::string Failure;
  DWORD FailureCaughtOn = 0;
  // ExceptAddr taken in the handler. The test expects it to fall in ReraiseSynchronizedException,
  // which raises the main thread's exception again in the caller.
  uintptr_t ReraiseAddress = 0;

 protected:
  void Execute() override {
    Synchronize([this] { SynchronizedOn = GetCurrentThreadId(); });
    try {
      // The lambda throws on the main thread, and Synchronize raises the exception again here on
      // the worker.
      Synchronize([] { throw EConvertError("'x' is not a valid date"); });
    } catch (const EConvertError& e) {
      Failure = e.Message();
      FailureCaughtOn = GetCurrentThreadId();
      ReraiseAddress = ExceptAddr();
    }
  }
};

}  // namespace

// WaitFor before Start throws EThread, and so does Resume after Start. The 50 ms timeout shows
// that Execute did not run while the thread was suspended.
TEST(Thread, StartsSuspendedRunsExecuteAndEndsWhenTerminated) {
  TPollingThread thread;
  EXPECT_NE(nullptr, thread.Handle());
  EXPECT_THROW(thread.WaitFor(), EThread);
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(thread.Running, 50)) << "ran before Start";
  thread.Start();
  EXPECT_THROW(thread.Resume(), EThread);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.Running, 5000));
  EXPECT_EQ(thread.ThreadID(), thread.RanOn);
  EXPECT_FALSE(thread.Finished());
  thread.Terminate();
  EXPECT_TRUE(thread.Terminated());
  EXPECT_EQ(42, thread.WaitFor());
  EXPECT_TRUE(thread.Finished());
  EXPECT_FALSE(thread.FatalException());
}

// A C++ throw and a converted access violation both end up as FatalException and do not end the
// process. Fault conversion is on only for this test's loop.
TEST(Thread, ExceptionEscapingExecuteIsKeptAsFatalException) {
  InstallFaultConversion();
  struct Case {
    bool fault;
    const char* className;
  };
  for (Case c : {Case{false, "EConvertError"}, Case{true, "EAccessViolation"}}) {
    TFailingThread thread(c.fault);
    thread.Start();
    thread.WaitFor();
    ASSERT_TRUE(thread.FatalException()) << c.className;
    try {
      std::rethrow_exception(thread.FatalException());
    } catch (const Exception& e) {
      EXPECT_STREQ(c.className, e.ClassName());
    }
  }
  RemoveFaultConversion();
}

TEST(Thread, FreeOnTerminateDeletesTheObjectOnItsThread) {
  selfFreed = false;
  StartThread<TSelfFreeingThread>();
  // Polls for at most 500 times 10 ms, about five seconds.
  for (int i = 0; i < 500 && !selfFreed; ++i) Sleep(10);
  EXPECT_TRUE(selfFreed);
}

// A never-started thread is deleted. The duplicated handle keeps the Running event alive after the
// destructor closes its own, and the event must still be unsignalled.
TEST(Thread, DestroyingAThreadThatNeverStartedSkipsExecute) {
  auto* thread = new TPollingThread;
  HANDLE running;
  DuplicateHandle(GetCurrentProcess(), thread->Running, GetCurrentProcess(), &running, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  delete thread;
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(running, 0));
  CloseHandle(running);
}

TEST(Thread, SynchronizeRunsInTheMainThreadAndRaisesItsExceptionInTheCaller) {
  ASSERT_EQ(MainThreadID(), GetCurrentThreadId());
  TSynchronizingThread thread;
  thread.Start();
  thread.WaitFor();  // on the main thread: runs the synchronised calls while it waits
  // The first call ran on the main thread. The exception's message crossed back, and the worker
  // caught it on its own thread.
  EXPECT_EQ(MainThreadID(), thread.SynchronizedOn);
  EXPECT_EQ("'x' is not a valid date", thread.Failure);
  EXPECT_EQ(thread.ThreadID(), thread.FailureCaughtOn);
  // Subtracting one turns the return address into an address inside the call, so FunctionStartOf
  // finds the re-raising function.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&ReraiseSynchronizedException), FunctionStartOf(thread.ReraiseAddress - 1));
  EXPECT_FALSE(thread.FatalException());
}

std::atomic<int> wakeUps;
// Without WaitFor, the test does the main thread's part itself: it waits on SyncEvent and calls
// CheckSynchronize until the worker's handle is signalled. The worker's two Synchronize calls are
// expected to wake the main thread once each.
TEST(Thread, QueuedCallWakesTheMainThreadWhichRunsItFromItsLoop) {
  wakeUps = 0;
  WakeMainThread = [] { ++wakeUps; };
  TSynchronizingThread thread;
  thread.Start();
  while (WaitForSingleObject(thread.Handle(), 0) == WAIT_TIMEOUT) {
    WaitForSingleObject(SyncEvent(), 100);
    CheckSynchronize();
  }
  // Cleared so that later tests do not count into wakeUps.
  WakeMainThread = nullptr;
  EXPECT_EQ(2, wakeUps);
  EXPECT_EQ(MainThreadID(), thread.SynchronizedOn);
  EXPECT_EQ("'x' is not a valid date", thread.Failure);
}
