#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <typeinfo>
#include <vector>

#include "capture/HandlerSearch.h"

// The last 10 first-chance verdicts, oldest first, so that an exception that a loop
// raises at one place is decided once. A hit needs the raise address, the class and the
// first-frame key (a digest of the raising stack's shape) all equal.
struct TCachedVerdict {
  const std::type_info* Class;
  uintptr_t Address;
  uint32_t FirstFrame;
  THandlerSearch Verdict;
};

class TVerdictCache {
 public:
  static constexpr size_t kCapacity = 10;

  TVerdictCache();
  ~TVerdictCache();
  TVerdictCache(const TVerdictCache&) = delete;
  TVerdictCache& operator=(const TVerdictCache&) = delete;

  // The newest entry with these keys.
  std::optional<THandlerSearch> Find(const std::type_info* exceptionClass, uintptr_t address, uint32_t firstFrame);
  // Appends the entry; when the cache is full the oldest entry leaves it.
  void Store(const TCachedVerdict& entry);
  void Clear();
  std::vector<TCachedVerdict> Entries();
  // Nobody holds the lock or waits for it (not waited for here).
  bool LockFree();

 private:
  CRITICAL_SECTION lock_;
  std::vector<TCachedVerdict> entries_;
};

TVerdictCache& VerdictCache();
