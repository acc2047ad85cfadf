#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <typeinfo>
#include <vector>

#include "capture/HandlerSearch.h"
#include "capture/PermanentLock.h"

// The last 10 first-chance verdicts, oldest first, so that an exception that a loop
// raises at one place is decided once. A hit needs the raise address, the class and the
// first-frame key (a digest of the raising stack's shape) all equal. Every raise asks it:
// it is never destroyed and allocates nothing (see PermanentLock.h).
struct TCachedVerdict {
  const std::type_info* Class;
  uintptr_t Address;
  uint32_t FirstFrame;
  THandlerSearch Verdict;
};

class TVerdictCache {
 public:
  static constexpr size_t kCapacity = 10;

  constexpr TVerdictCache() = default;
  TVerdictCache(const TVerdictCache&) = delete;
  TVerdictCache& operator=(const TVerdictCache&) = delete;

  // The newest entry with these keys.
  std::optional<THandlerSearch> Find(const std::type_info* exceptionClass, uintptr_t address, uint32_t firstFrame);
  // Appends the entry; when the cache is full the oldest entry leaves it.
  void Store(const TCachedVerdict& entry);
  void Clear();
  std::vector<TCachedVerdict> Entries();
  // Nobody holds the lock (not waited for here).
  bool LockFree();

 private:
  TPermanentLock lock_;
  std::array<TCachedVerdict, kCapacity> entries_{};  // a ring: the oldest at first_
  size_t first_ = 0;
  size_t count_ = 0;
};

TVerdictCache& VerdictCache();
