#pragma once
#include <windows.h>

#include <cstddef>
#include <vector>

// Keeps threads suspended only where they hold, and wait for, none of the locks that the
// handling takes while they stay suspended: the loader's and the environment's (those of
// the process block), every heap's, and the component's own (thread registry, disabled
// threads, stack copy, verdict cache, leak list). A critical section passes itself on to
// a waiter when it is released, so a thread suspended while it waits blocks the lock as
// surely as one suspended while it holds it. The windowing system's own locks, and the
// C++ unwinder's, are out of reach.
class TSafeSuspension {
 public:
  // Finds the system's locks (a heap's by its debug record) before any thread is
  // suspended, with room for this many threads.
  explicit TSafeSuspension(size_t threads);
  // Suspends the thread where it and every thread suspended here before hold and await
  // none of the locks: each is tried without waiting; a critical section may also be held
  // by a thread that runs, as long as nobody waits for it. While that is not so the
  // thread runs on a moment and is tried again. False, with the thread running, when it
  // never was so within the tries, or when a heap's lock could not be found.
  bool Suspend(HANDLE thread);

 private:
  bool LocksSafe() const;
  bool SectionSafe(CRITICAL_SECTION* section) const;

  std::vector<CRITICAL_SECTION*> sections_;
  std::vector<DWORD> suspended_;  // ids of the threads suspended here, the one being tried last
  bool complete_ = true;
};
