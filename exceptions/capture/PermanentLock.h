#pragma once
#include <windows.h>

// A lock of the component's state that raises pass through: constant-initialised and
// never destroyed, so that its first use registers nothing with atexit and it still works
// while exit runs the static destructors (a std::mutex at namespace scope is destroyed
// then). Not recursive; usable with std::lock_guard and std::unique_lock.
class TPermanentLock {
 public:
  constexpr TPermanentLock() = default;
  TPermanentLock(const TPermanentLock&) = delete;
  TPermanentLock& operator=(const TPermanentLock&) = delete;

  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }
  bool try_lock() { return TryAcquireSRWLockExclusive(&lock_); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};
