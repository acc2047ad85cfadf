#include "capture/VerdictCache.h"

#include "rt/RemadeAfterExit.h"

TVerdictCache::TVerdictCache() {
  InitializeCriticalSection(&lock_);
  entries_.reserve(kCapacity);
}

TVerdictCache::~TVerdictCache() { DeleteCriticalSection(&lock_); }

std::optional<THandlerSearch> TVerdictCache::Find(const std::type_info* exceptionClass, uintptr_t address,
                                                  uint32_t firstFrame) {
  EnterCriticalSection(&lock_);
  std::optional<THandlerSearch> found;
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    if (entry->Class == exceptionClass && entry->Address == address && entry->FirstFrame == firstFrame) {
      found = entry->Verdict;
      break;
    }
  }
  LeaveCriticalSection(&lock_);
  return found;
}

void TVerdictCache::Store(const TCachedVerdict& entry) {
  EnterCriticalSection(&lock_);
  if (entries_.size() == kCapacity) entries_.erase(entries_.begin());
  entries_.push_back(entry);
  LeaveCriticalSection(&lock_);
}

void TVerdictCache::Clear() {
  EnterCriticalSection(&lock_);
  entries_.clear();
  LeaveCriticalSection(&lock_);
}

std::vector<TCachedVerdict> TVerdictCache::Entries() {
  EnterCriticalSection(&lock_);
  std::vector<TCachedVerdict> copy = entries_;
  LeaveCriticalSection(&lock_);
  return copy;
}

bool TVerdictCache::LockFree() {
  if (!TryEnterCriticalSection(&lock_)) return false;
  LeaveCriticalSection(&lock_);
  return true;
}

TVerdictCache& VerdictCache() {
  static TVerdictCache cache;
  static const TRemadeAfterExit remade(cache);
  return cache;
}
