#include "capture/SafeSuspension.h"

#include <algorithm>
#include <cstdint>

#include "capture/ComponentState.h"
#include "capture/FirstChance.h"
#include "capture/HandlingSwitches.h"
#include "capture/LeakDetector.h"
#include "capture/VeltrixThreadsList.h"
#include "capture/VerdictCache.h"
#include "options/MemoryAccess.h"

namespace {

constexpr int kTries = 200;
constexpr DWORD kMaxHeaps = 256;
constexpr size_t kHeapHeaderScan = 4096;
// Where the 32-bit process block keeps its own lock and the loader's.
constexpr size_t kProcessBlockLock = 0x1C;
constexpr size_t kLoaderLock = 0xA0;

bool PlausibleCount(LONG count, LONG lowest) { return count >= lowest && count < 0x10000; }

// A critical section of the system, recognised by its debug record of the critical-section
// type pointing back to it and by counts a lock can have (a list head's links point back
// as well).
CRITICAL_SECTION* RecognisedSection(uintptr_t address) {
  const auto* section = reinterpret_cast<const CRITICAL_SECTION*>(address);
  const auto debug = reinterpret_cast<uintptr_t>(section->DebugInfo);
  if (debug < 0x10000 || debug == UINTPTR_MAX || debug % alignof(void*) ||
      !IsValidBlockAddr(section->DebugInfo, sizeof(RTL_CRITICAL_SECTION_DEBUG)))
    return nullptr;
  const bool recognised = section->DebugInfo->CriticalSection == section &&
                          section->DebugInfo->Type == RTL_CRITSECT_TYPE && PlausibleCount(section->LockCount, -1) &&
                          PlausibleCount(section->RecursionCount, 0);
  return recognised ? const_cast<CRITICAL_SECTION*>(section) : nullptr;
}

CRITICAL_SECTION* ProcessBlockLock(size_t offset) {
  uintptr_t block;
  asm volatile("movl %%fs:0x30, %0" : "=r"(block));
  const auto* slot = reinterpret_cast<const uintptr_t*>(block + offset);
  if (!IsValidBlockAddr(slot, sizeof *slot) || !IsValidBlockAddr(reinterpret_cast<void*>(*slot), sizeof(CRITICAL_SECTION)))
    return nullptr;
  return RecognisedSection(*slot);
}

// The critical section in the heap's header that its debug record names.
CRITICAL_SECTION* HeapLockOf(HANDLE heap) {
  if (!IsValidBlockAddr(heap, kHeapHeaderScan)) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(heap);
  for (uintptr_t at = start; at + sizeof(CRITICAL_SECTION) <= start + kHeapHeaderScan; at += sizeof(void*))
    if (CRITICAL_SECTION* section = RecognisedSection(at)) return section;
  return nullptr;
}

// Suspension takes effect only when the thread next runs; reading its registers waits
// for that.
bool Stopped(HANDLE thread) {
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL;
  return GetThreadContext(thread, &context);
}

}  // namespace

TSafeSuspension::TSafeSuspension(size_t threads) {
  suspended_.reserve(threads);
  for (size_t offset : {kLoaderLock, kProcessBlockLock}) {
    CRITICAL_SECTION* section = ProcessBlockLock(offset);
    if (section) sections_.push_back(section);
    complete_ = complete_ && section;
  }
  HANDLE heaps[kMaxHeaps];
  const DWORD count = GetProcessHeaps(kMaxHeaps, heaps);
  complete_ = complete_ && count > 0 && count <= kMaxHeaps;
  for (DWORD i = 0; complete_ && i < count; ++i) {
    CRITICAL_SECTION* section = HeapLockOf(heaps[i]);
    if (section) sections_.push_back(section);
    complete_ = section != nullptr;
  }
}

// Free, or held by a thread that runs with nobody waiting: the lock count counts the owner
// and its waiters from 0 (the classic layout; a layout read otherwise is never safe).
bool TSafeSuspension::SectionSafe(CRITICAL_SECTION* section) const {
  if (TryEnterCriticalSection(section)) {
    LeaveCriticalSection(section);
    return true;
  }
  const auto owner = static_cast<DWORD>(reinterpret_cast<uintptr_t>(section->OwningThread));
  return owner && section->LockCount == 0 &&
         std::find(suspended_.begin(), suspended_.end(), owner) == suspended_.end();
}

bool TSafeSuspension::LocksSafe() const {
  for (CRITICAL_SECTION* section : sections_)
    if (!SectionSafe(section)) return false;
  return (!ThreadsRegistry || ThreadsRegistry->LockFree()) && DisabledThreadsLockFree() && StackCopyLockFree() &&
         VerdictCache().LockFree() && LeakListFree();
}

bool TSafeSuspension::Suspend(HANDLE thread) {
  if (!complete_ || suspended_.size() == suspended_.capacity()) return false;
  suspended_.push_back(GetThreadId(thread));
  for (int tries = 0; tries < kTries; ++tries) {
    if (SuspendThread(thread) == static_cast<DWORD>(-1)) break;
    if (Stopped(thread) && LocksSafe()) return true;
    ResumeThread(thread);
    Sleep(tries < 20 ? 0 : 1);
  }
  suspended_.pop_back();
  return false;
}
