/*
 * Keeps the two switches behind HandlingEnabledForCurrentThread: a process-wide atomic flag, and a
 * lock-guarded vector of disabled thread IDs whose lock DisabledThreadsLockFree can probe without
 * waiting.
 */
#include "capture/HandlingSwitches.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "capture/PermanentLock.h"

namespace {

std::atomic<bool> exceptionsEnabled = true;

// Every raise asks the list: made at start-up and never destroyed, it outlives the static
// destructors (see PermanentLock.h); the component's shut-down empties it.
struct TDisabledThreads {
  TPermanentLock Lock;
  std::vector<DWORD> IDs;
};
TDisabledThreads& disabledThreads = *new TDisabledThreads;

}  // namespace

bool ExceptionsEnabled() { return exceptionsEnabled; }
void SetExceptionsEnabled(bool enabled) { exceptionsEnabled = enabled; }

bool IsThreadEnabled(DWORD threadID) {
  std::lock_guard<TPermanentLock> guard(disabledThreads.Lock);
  return std::find(disabledThreads.IDs.begin(), disabledThreads.IDs.end(), threadID) == disabledThreads.IDs.end();
}

void SetThreadEnabled(DWORD threadID, bool enabled) {
  std::lock_guard<TPermanentLock> guard(disabledThreads.Lock);
  // Erasing first keeps each ID at most once, so repeated disables need only one enable.
  std::erase(disabledThreads.IDs, threadID);
  if (!enabled) disabledThreads.IDs.push_back(threadID);
}

bool HandlingEnabledForCurrentThread() { return ExceptionsEnabled() && IsThreadEnabled(GetCurrentThreadId()); }

void ClearDisabledThreads() {
  std::lock_guard<TPermanentLock> guard(disabledThreads.Lock);
  // Swapping with an empty vector also frees the storage, which clear would keep.
  std::vector<DWORD>().swap(disabledThreads.IDs);
}

bool DisabledThreadsLockFree() {
  // try_to_lock returns at once, and the guard releases the lock again if it got it.
  std::unique_lock<TPermanentLock> guard(disabledThreads.Lock, std::try_to_lock);
  return guard.owns_lock();
}
