/*
 * Checks the records that the capture component's replacements of CreateThread, ResumeThread and
 * ExitThread keep in ThreadsRegistry while a TInstalledCapture exists. A new thread's record holds
 * its start routine and parameter, then the id of the thread that resumed it, then its stack top
 * and a copy of the resumer's stack once it runs. The tests also check that exit codes pass
 * through unchanged and that ExitThread drops the record. A thread created under the hooks still
 * runs after they are removed. Class library threads are recorded with their object, but the
 * component's own TExceptionThread is not.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

#include "CaptureTestSupport.h"
#include "capture/VeltrixThreadsList.h"
#include "rt/Thread.h"

// Threads as the replaced CreateThread, ResumeThread and ExitThread register them.

namespace {

class ThreadHooks : public testing::Test {
 protected:
  // The handler accepts every request. The hooks stay installed for each test's whole run.
  TInstalledCapture capture_{[](const THandlingRequest&) { return true; }};
};

// Copies the record while the read lock is held, so the caller can inspect it after the lock is
// released. Returns nullopt when no record carries the id.
std::optional<TVeltrixThreadRecord> RecordOf(DWORD id) {
  TThreadsReadLock guard(*ThreadsRegistry);
  const int index = ThreadsRegistry->IndexOfThreadID(id);
  if (index < 0) return std::nullopt;
  return *ThreadsRegistry->Items(index);
}

// Returns 5 when the event is signalled and 6 on any other wait result, so the exit code shows the
// routine ran to its normal end.
DWORD WINAPI WaitForEvent(void* event) { return WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0 ? 5 : 6; }

// Leaves through ExitThread with code 9 and never returns normally.
DWORD WINAPI ExitThroughExitThread(void*) { ExitThread(9); }

TEST_F(ThreadHooks, ThreadsAreRegisteredWithTheirResumerAndStackTop) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Covers both creation paths: a thread that starts at once and one created suspended.
  for (DWORD flags : {DWORD{0}, DWORD{CREATE_SUSPENDED}}) {
    SCOPED_TRACE(flags);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, WaitForEvent, event, flags, &id);
    ASSERT_NE(thread, nullptr);
    std::optional<TVeltrixThreadRecord> record = RecordOf(id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->RawStart, reinterpret_cast<void*>(&WaitForEvent));
    EXPECT_EQ(record->Parameter, event);
    if (flags & CREATE_SUSPENDED) {
      // Still suspended: nobody resumed it, it has not started.
      EXPECT_EQ(record->ResumerID, 0u);
      EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
      // ResumeThread returns the previous suspend count, which is 1 for a thread created
      // suspended. Resuming it from here makes this thread its resumer.
      EXPECT_EQ(ResumeThread(thread), 1u);
    }
    // Waits up to 6000 × 5 ms = 30 s for the started thread to fill in its stack top.
    for (int i = 0; i < 6000 && !RecordOf(id)->StackTop; ++i) Sleep(5);  // its start may take long under load
    record = RecordOf(id);
    EXPECT_EQ(record->ResumerID, GetCurrentThreadId());
    EXPECT_NE(record->StackTop, 0u);
    EXPECT_GT(record->StackCopySize, 0u) << "the resuming thread's stack";
    CloseHandle(thread);
  }
  SetEvent(event);
  CloseHandle(event);
}

TEST_F(ThreadHooks, ThreadsRunAndEndAsTheyWouldWithoutTheComponent) {
  // The event is created already signalled, so the thread returns 5 at once.
  HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, WaitForEvent, event, 0, &id);
  WaitForSingleObject(thread, INFINITE);
  DWORD exitCode = 0;
  GetExitCodeThread(thread, &exitCode);
  EXPECT_EQ(exitCode, 5u);
  CloseHandle(thread);

  thread = CreateThread(nullptr, 0, ExitThroughExitThread, nullptr, 0, &id);
  WaitForSingleObject(thread, INFINITE);
  GetExitCodeThread(thread, &exitCode);
  EXPECT_EQ(exitCode, 9u);
  EXPECT_FALSE(RecordOf(id)) << "ExitThread removes the record";
  CloseHandle(thread);
  CloseHandle(event);
}

// The capture's scope ends between creating the thread suspended and resuming it.
TEST(ThreadHooksShutDown, AThreadCreatedBeforeShutDownAndResumedAfterItStillRuns) {
  HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE thread;
  {
    TInstalledCapture capture([](const THandlingRequest&) { return true; });
    thread = CreateThread(nullptr, 0, WaitForEvent, event, CREATE_SUSPENDED, nullptr);
  }
  ResumeThread(thread);
  WaitForSingleObject(thread, INFINITE);
  DWORD exitCode = 0;
  GetExitCodeThread(thread, &exitCode);
  EXPECT_EQ(exitCode, 5u);
  CloseHandle(thread);
  CloseHandle(event);
}

class TQuietThread : public TThread {
 protected:
  void Execute() override { ReturnValue = 3; }
};

TEST_F(ThreadHooks, ClassLibraryThreadsAreRegisteredWithTheirObjectButTheComponentsOwnAreNot) {
  TQuietThread thread;
  ASSERT_TRUE(RecordOf(thread.ThreadID()));
  EXPECT_EQ(RecordOf(thread.ThreadID())->ThreadObject, &thread);
  thread.Start();
  // PreviousExecute is checked only after Start, when the record holds the replaced Execute.
  EXPECT_NE(RecordOf(thread.ThreadID())->PreviousExecute, nullptr) << "Execute is wrapped once the class is complete";
  EXPECT_EQ(thread.WaitFor(), 3);

  // The component's own handling thread must leave no record.
  TExceptionThread handler(THandlingRequest{});
  handler.Start();
  EXPECT_FALSE(RecordOf(handler.ThreadID()));
  handler.WaitFor();
}

}  // namespace
