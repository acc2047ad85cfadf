/*
 * Implements the thread registry: a vector of heap records guarded by an SRW lock, plus a snapshot
 * mode that copies records under the source's read lock, then skips locking and frees only the
 * record structures. Queries take the read lock and changes the write lock; the search helpers
 * take none, so their callers hold one.
 */
#include "capture/VeltrixThreadsList.h"

#include "capture/ThreadHandles.h"

TVeltrixThreadsList::TVeltrixThreadsList() = default;

// Copies each record field by field, so the snapshot shares the source's handles and stack-copy
// pointers; simpleCopy_ keeps FreeRecord from closing or freeing them.
TVeltrixThreadsList::TVeltrixThreadsList(TVeltrixThreadsList& source) : simpleCopy_(true) {
  TThreadsReadLock guard(source);
  records_.reserve(source.records_.size());
  for (const TVeltrixThreadRecord* record : source.records_) records_.push_back(new TVeltrixThreadRecord(*record));
}

TVeltrixThreadsList::~TVeltrixThreadsList() { Clear(); }

TVeltrixThreadRecord* TVeltrixThreadsList::NewRecord(bool add) {
  auto* record = new TVeltrixThreadRecord;
  if (add) records_.push_back(record);
  return record;
}

void TVeltrixThreadsList::FreeRecord(TVeltrixThreadRecord* record) const {
  if (!simpleCopy_) {
    // A stack copy marked as not owned is left alone; only owned copies are freed with delete[].
    if (!record->CopyNotOwned) delete[] record->StackCopy;
    if (record->Handle) CloseHandle(record->Handle);
  }
  delete record;
}

void TVeltrixThreadsList::Delete(int index) {
  FreeRecord(records_[index]);
  records_.erase(records_.begin() + index);
}

void TVeltrixThreadsList::Clear() {
  while (!records_.empty()) Delete(0);
}

int TVeltrixThreadsList::IndexOfThreadID(DWORD id) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (records_[i]->ThreadID == id) return i;
  return -1;
}

int TVeltrixThreadsList::IndexOfHandle(HANDLE handle) const {
  // GetThreadId gives 0 for a handle it cannot read; then only an equal handle matches, since a 0
  // id would otherwise match records without an id.
  const DWORD id = GetThreadId(handle);
  for (int i = Count() - 1; i >= 0; --i)
    if (records_[i]->Handle == handle || (id && records_[i]->ThreadID == id)) return i;
  return -1;
}

int TVeltrixThreadsList::IndexOfObject(const TThread* object) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (records_[i]->ThreadObject == object) return i;
  return -1;
}

void TVeltrixThreadsList::LockRead() {
  if (!simpleCopy_) AcquireSRWLockShared(&lock_);
}
void TVeltrixThreadsList::UnlockRead() {
  if (!simpleCopy_) ReleaseSRWLockShared(&lock_);
}
void TVeltrixThreadsList::LockWrite() {
  if (!simpleCopy_) AcquireSRWLockExclusive(&lock_);
}
void TVeltrixThreadsList::UnlockWrite() {
  if (!simpleCopy_) ReleaseSRWLockExclusive(&lock_);
}

// A waiting writer makes the shared try fail; a reader makes the exclusive one fail.
bool TVeltrixThreadsList::LockFree() {
  if (simpleCopy_) return true;
  if (!TryAcquireSRWLockShared(&lock_)) return false;
  ReleaseSRWLockShared(&lock_);
  if (!TryAcquireSRWLockExclusive(&lock_)) return false;
  ReleaseSRWLockExclusive(&lock_);
  return true;
}

HANDLE TVeltrixThreadsList::DuplicateThreadHandle(DWORD id) {
  TThreadsReadLock guard(*this);
  const int index = IndexOfThreadID(id);
  HANDLE duplicate = nullptr;
  if (index >= 0 && records_[index]->Handle)
    DuplicateHandle(GetCurrentProcess(), records_[index]->Handle, GetCurrentProcess(), &duplicate, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  return duplicate;
}

void TVeltrixThreadsList::RemoveCurrentThread() {
  TThreadsWriteLock guard(*this);
  const int index = IndexOfThreadID(GetCurrentThreadId());
  if (index >= 0) Delete(index);
}

void TVeltrixThreadsList::RemoveDeadThreads() {
  TThreadsWriteLock guard(*this);
  for (int i = Count() - 1; i >= 0; --i)
    if (!ThreadIsRunning(records_[i]->Handle)) Delete(i);
}

bool TVeltrixThreadsList::IsCurrentThreadFree() {
  TThreadsReadLock guard(*this);
  const int index = IndexOfThreadID(GetCurrentThreadId());
  return index >= 0 && !records_[index]->Reported;
}

void TVeltrixThreadsList::SetThreadFlag(DWORD id, bool reported) {
  TThreadsWriteLock guard(*this);
  const int index = IndexOfThreadID(id);
  if (index >= 0) records_[index]->Reported = reported;
}

bool TVeltrixThreadsList::MarkHandledOnce(uint16_t behaviourOptions) {
  // Example: options 0x0101 pass the bit test while 0x0001 returns false at once; a second call on
  // the same thread finds Reported set and returns false.
  if (!(behaviourOptions & 0x0100) || !IsCurrentThreadFree()) return false;
  SetThreadFlag(GetCurrentThreadId(), true);
  return true;
}
