#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

class TThread;

// The thread priority slot of a record before anyone has read it.
constexpr int32_t UnknownThreadPriority = static_cast<int32_t>(0x80000000);

// One thread of the process as the component knows it. The registry owns Handle (its own
// duplicate of the creator's handle, closed with the record) and the saved stack copy.
struct TVeltrixThreadRecord {
  DWORD ThreadID = 0;
  HANDLE Handle = nullptr;
  DWORD ResumerID = 0;  // the thread that last resumed this one
  int32_t Priority = UnknownThreadPriority;  // GetThreadPriority, read when a report first asks
  TThread* ThreadObject = nullptr;  // threads of the class library
  uintptr_t StackTop = 0;
  void* PreviousExecute = nullptr;  // the thread class's Execute before it was wrapped
  void* StartFunction = nullptr;    // a run-time thread's start routine
  void* RawStart = nullptr;         // an operating-system thread's start routine
  void* Parameter = nullptr;
  uint32_t StackCopySize = 0;  // the resuming thread's stack, saved when it resumed this one
  uint8_t* StackCopy = nullptr;
  bool CopyNotOwned = false;
  bool Reported = false;
};

// The registry of the process's threads, shared by every thread: changes take the write
// lock, searches made for reading the read lock. A snapshot (constructed from a registry)
// copies every record under the source's read lock; it has no lock and owns neither
// handles nor stack copies.
class TVeltrixThreadsList {
 public:
  TVeltrixThreadsList();
  explicit TVeltrixThreadsList(TVeltrixThreadsList& source);
  ~TVeltrixThreadsList();
  TVeltrixThreadsList(const TVeltrixThreadsList&) = delete;
  TVeltrixThreadsList& operator=(const TVeltrixThreadsList&) = delete;

  int Count() const { return static_cast<int>(records_.size()); }
  TVeltrixThreadRecord* Items(int index) const { return records_[index]; }
  bool IsSnapshot() const { return simpleCopy_; }

  // A new zeroed record, added to the list when asked (the caller holds the write lock).
  TVeltrixThreadRecord* NewRecord(bool add);
  void Add(TVeltrixThreadRecord* record) { records_.push_back(record); }
  // Frees the record (and, in the registry, its handle and stack copy) and removes it.
  void Delete(int index);
  void Clear();
  // Frees a record that is in no list.
  void FreeRecord(TVeltrixThreadRecord* record) const;

  // Searches from the last record to the first; -1 when absent.
  int IndexOfThreadID(DWORD id) const;
  int IndexOfHandle(HANDLE handle) const;  // that handle, or another handle of the same thread
  int IndexOfObject(const TThread* object) const;

  void LockRead();
  void UnlockRead();
  void LockWrite();
  void UnlockWrite();
  // Nobody holds the lock or waits for it (neither is waited for here).
  bool LockFree();
  // A duplicate of the registered thread's handle, for the caller to close; null when the
  // thread has no record.
  HANDLE DuplicateThreadHandle(DWORD id);

  void RemoveCurrentThread();
  // Deletes the record of every thread that no longer runs.
  void RemoveDeadThreads();
  // The calling thread has a record whose reported flag is clear.
  bool IsCurrentThreadFree();
  void SetThreadFlag(DWORD id, bool reported);
  // Reports a thread's handled exception once: true (and the calling thread's reported
  // flag set) when the behaviour options ask for handled exceptions (0x0100) and the
  // thread is free.
  bool MarkHandledOnce(uint16_t behaviourOptions);

 private:
  std::vector<TVeltrixThreadRecord*> records_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  bool simpleCopy_ = false;
};

// Holds the registry's read or write lock for a scope.
class TThreadsReadLock {
 public:
  explicit TThreadsReadLock(TVeltrixThreadsList& list) : list_(list) { list_.LockRead(); }
  ~TThreadsReadLock() { list_.UnlockRead(); }

 private:
  TVeltrixThreadsList& list_;
};

class TThreadsWriteLock {
 public:
  explicit TThreadsWriteLock(TVeltrixThreadsList& list) : list_(list) { list_.LockWrite(); }
  ~TThreadsWriteLock() { list_.UnlockWrite(); }

 private:
  TVeltrixThreadsList& list_;
};
