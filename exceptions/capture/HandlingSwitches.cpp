#include "capture/HandlingSwitches.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::atomic<bool> exceptionsEnabled = true;

struct TDisabledThreads {
  std::mutex Lock;
  std::vector<DWORD> IDs;
};

TDisabledThreads& DisabledThreads() {
  static TDisabledThreads threads;
  return threads;
}

}  // namespace

bool ExceptionsEnabled() { return exceptionsEnabled; }
void SetExceptionsEnabled(bool enabled) { exceptionsEnabled = enabled; }

bool IsThreadEnabled(DWORD threadID) {
  TDisabledThreads& threads = DisabledThreads();
  std::lock_guard<std::mutex> guard(threads.Lock);
  return std::find(threads.IDs.begin(), threads.IDs.end(), threadID) == threads.IDs.end();
}

void SetThreadEnabled(DWORD threadID, bool enabled) {
  TDisabledThreads& threads = DisabledThreads();
  std::lock_guard<std::mutex> guard(threads.Lock);
  std::erase(threads.IDs, threadID);
  if (!enabled) threads.IDs.push_back(threadID);
}

bool HandlingEnabledForCurrentThread() { return ExceptionsEnabled() && IsThreadEnabled(GetCurrentThreadId()); }

bool DisabledThreadsLockFree() {
  std::unique_lock<std::mutex> guard(DisabledThreads().Lock, std::try_to_lock);
  return guard.owns_lock();
}
