/*
 * Keeps the recent first-chance verdicts in a fixed ring behind one lock. Store appends at the
 * newest end and, once the ring is full, overwrites the oldest slot. Find scans from newest to
 * oldest, Entries copies the ring oldest first, and Clear only resets the counters.
 */
#include "capture/VerdictCache.h"

#include <mutex>

std::optional<THandlerSearch> TVerdictCache::Find(const std::type_info* exceptionClass, uintptr_t address,
                                                  uint32_t firstFrame) {
  std::lock_guard<TPermanentLock> guard(lock_);
  // age runs from count_-1 down to 0, so the newest entry is read first; with first_ 3 and count_
  // 10 the first slot read is (3+9)%10 = 2.
  for (size_t age = count_; age-- > 0;) {
    const TCachedVerdict& entry = entries_[(first_ + age) % kCapacity];
    if (entry.Class == exceptionClass && entry.Address == address && entry.FirstFrame == firstFrame)
      return entry.Verdict;
  }
  return std::nullopt;
}

void TVerdictCache::Store(const TCachedVerdict& entry) {
  std::lock_guard<TPermanentLock> guard(lock_);
  if (count_ == kCapacity) {
    entries_[first_] = entry;
    first_ = (first_ + 1) % kCapacity;
  } else {
    entries_[(first_ + count_++) % kCapacity] = entry;
  }
}

void TVerdictCache::Clear() {
  std::lock_guard<TPermanentLock> guard(lock_);
  first_ = count_ = 0;
}

std::vector<TCachedVerdict> TVerdictCache::Entries() {
  std::lock_guard<TPermanentLock> guard(lock_);
  std::vector<TCachedVerdict> copy;
  for (size_t age = 0; age < count_; ++age) copy.push_back(entries_[(first_ + age) % kCapacity]);
  return copy;
}

bool TVerdictCache::LockFree() {
  std::unique_lock<TPermanentLock> guard(lock_, std::try_to_lock);
  return guard.owns_lock();
}

TVerdictCache& VerdictCache() {
  static constinit TVerdictCache cache;
  return cache;
}
