/*
 * Tests TVeltrixThreadsList. Records are made by NewRecord, either appended to the list or left
 * loose. Each record holds its own duplicate of a thread handle, so it outlives the creator's
 * handle. RemoveDeadThreads drops the records of ended threads, and the searches return the later
 * of two matching records. A copy of the list is a snapshot that shares stack copies without
 * owning them. Per-thread flags are set through MarkHandledOnce and SetThreadFlag.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "capture/ThreadHandles.h"
#include "capture/VeltrixThreadsList.h"

namespace {

// Duplicating gives the record a handle that is closed independently of the caller's. For the
// pseudo handle from GetCurrentThread, duplication yields a real handle to the current thread.
HANDLE OwnHandle(HANDLE handle) {
  HANDLE duplicate = nullptr;
  DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS);
  return duplicate;
}

TVeltrixThreadRecord* AddThread(TVeltrixThreadsList& list, DWORD id, HANDLE handle) {
  // The write lock is held because NewRecord(true) appends to the list.
  TThreadsWriteLock guard(list);
  TVeltrixThreadRecord* record = list.NewRecord(true);
  record->ThreadID = id;
  record->Handle = OwnHandle(handle);
  return record;
}

DWORD WINAPI WaitForEvent(void* event) { return WaitForSingleObject(event, INFINITE); }

TEST(VeltrixThreadsList, NewRecordsHaveAnUnknownPriority) {
  TVeltrixThreadsList list;
  TVeltrixThreadRecord* added = list.NewRecord(true);
  // A record made with false is not added, so the count stays 1. The caller frees it with
  // FreeRecord.
  TVeltrixThreadRecord* loose = list.NewRecord(false);
  EXPECT_EQ(added->Priority, UnknownThreadPriority);
  EXPECT_EQ(list.Count(), 1);
  list.FreeRecord(loose);
}

TEST(VeltrixThreadsList, RecordsKeepTheirOwnHandleAfterTheCallerClosedHis) {
  TVeltrixThreadsList list;
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD ids[2];
  HANDLE threads[2];
  for (int i = 0; i < 2; ++i) {
    threads[i] = CreateThread(nullptr, 0, WaitForEvent, event, 0, &ids[i]);
    AddThread(list, ids[i], threads[i]);
  }
  AddThread(list, GetCurrentThreadId(), GetCurrentThread());
  // Closing the creator's handles leaves the records' duplicates open. The threads are still
  // running, so no record is removed.
  for (HANDLE thread : threads) CloseHandle(thread);
  list.RemoveDeadThreads();
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(ThreadIsRunning(list.Items(1)->Handle));

  // The current thread's record first, the two ended threads last: one pass removes both.
  std::swap(*list.Items(0), *list.Items(2));
  SetEvent(event);
  // Waits on the records' own handles until both workers have ended.
  for (int i = 1; i < 3; ++i) WaitForSingleObject(list.Items(i)->Handle, INFINITE);
  list.RemoveDeadThreads();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0)->ThreadID, GetCurrentThreadId());
  CloseHandle(event);
}

TEST(VeltrixThreadsList, SearchesFindTheLatestRecord) {
  TVeltrixThreadsList list;
  AddThread(list, 7, GetCurrentThread());
  // Two records share id 7. Every search returns index 1, the later one, and -1 when nothing
  // matches.
  TVeltrixThreadRecord* later = AddThread(list, 7, GetCurrentThread());
  later->ThreadObject = reinterpret_cast<TThread*>(0x1234);
  EXPECT_EQ(list.IndexOfThreadID(7), 1);
  EXPECT_EQ(list.IndexOfThreadID(8), -1);
  EXPECT_EQ(list.IndexOfObject(reinterpret_cast<TThread*>(0x1234)), 1);
  EXPECT_EQ(list.IndexOfHandle(later->Handle), 1);
}

TEST(VeltrixThreadsList, ASnapshotOwnsNoStackCopy) {
  TVeltrixThreadsList registry;
  TVeltrixThreadRecord* record = AddThread(registry, GetCurrentThreadId(), GetCurrentThread());
  record->StackCopy = new uint8_t[4]{1, 2, 3, 4};
  record->StackCopySize = 4;
  {
    // Copy construction gives a snapshot. Deleting its entry must neither free the registry's
    // stack copy nor close its handle.
    TVeltrixThreadsList snapshot(registry);
    ASSERT_TRUE(snapshot.IsSnapshot());
    ASSERT_EQ(snapshot.Count(), 1);
    EXPECT_EQ(snapshot.Items(0)->StackCopy, record->StackCopy);
    snapshot.Delete(0);
  }
  const uint8_t expected[4] = {1, 2, 3, 4};
  EXPECT_EQ(std::memcmp(record->StackCopy, expected, 4), 0);
  EXPECT_TRUE(IsValidHandle(record->Handle));
  // Removes the current thread's record, leaving the registry empty.
  registry.RemoveCurrentThread();
  EXPECT_EQ(registry.Count(), 0);
}

TEST(VeltrixThreadsList, ReportedFlagAndHandledOnce) {
  TVeltrixThreadsList list;
  // The current thread counts as not free while it has no record.
  EXPECT_FALSE(list.IsCurrentThreadFree());
  AddThread(list, GetCurrentThreadId(), GetCurrentThread());
  EXPECT_TRUE(list.IsCurrentThreadFree());
  // Flag 0 is refused. 0x0100 is accepted once and refused the second time. After marking, the
  // thread is not free until SetThreadFlag clears its flag.
  EXPECT_FALSE(list.MarkHandledOnce(0x0000));
  EXPECT_TRUE(list.MarkHandledOnce(0x0100));
  EXPECT_FALSE(list.MarkHandledOnce(0x0100));
  EXPECT_FALSE(list.IsCurrentThreadFree());
  list.SetThreadFlag(GetCurrentThreadId(), false);
  EXPECT_TRUE(list.IsCurrentThreadFree());
}

}  // namespace
