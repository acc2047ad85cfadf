/*
 * Starts five threads and stops them when the object is destroyed. Four of them loop taking and
 * releasing a lock: the process heap's, the C run-time heap's, the loader lock and the PEB lock.
 * The fifth blocks on the `stop_` event. The destructor sets `stopping`, signals the event, then
 * waits for and closes every thread.
 */
#include "LockingThreads.h"

#include <malloc.h>

namespace {

using TLoaderLock = LONG(NTAPI*)(ULONG flags, ULONG* disposition, ULONG_PTR* cookie);
using TLoaderUnlock = LONG(NTAPI*)(ULONG flags, ULONG_PTR cookie);
using TProcessBlockLock = void(NTAPI*)();

// Shared by all holder loops. Each loop checks it only after releasing its lock, so no thread ends
// while holding one.
std::atomic<bool> stopping = false;

template <class TRoutine>
TRoutine SystemRoutine(const char* name) {
  return reinterpret_cast<TRoutine>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), name)));
}

void Spin() {
  // Keeps the lock held for a short busy wait of 300 pause instructions.
  for (int i = 0; i < 300; ++i) __builtin_ia32_pause();
}

DWORD WINAPI HoldHeap(void* heap) {
  while (!stopping) {
    HeapLock(heap);
    Spin();
    HeapUnlock(heap);
  }
  return 0;
}

DWORD WINAPI HoldLoaderLock(void*) {
  const auto lock = SystemRoutine<TLoaderLock>("LdrLockLoaderLock");
  const auto unlock = SystemRoutine<TLoaderUnlock>("LdrUnlockLoaderLock");
  while (!stopping) {
    ULONG_PTR cookie = 0;
    // The cookie filled here must be handed back to the unlock call.
    lock(0, nullptr, &cookie);
    Spin();
    unlock(0, cookie);
  }
  return 0;
}

DWORD WINAPI HoldEnvironmentLock(void*) {
  const auto acquire = SystemRoutine<TProcessBlockLock>("RtlAcquirePebLock");
  const auto release = SystemRoutine<TProcessBlockLock>("RtlReleasePebLock");
  while (!stopping) {
    acquire();
    Spin();
    release();
  }
  return 0;
}

DWORD WINAPI WaitIdle(void* stop) {
  WaitForSingleObject(stop, INFINITE);
  return 0;
}

}  // namespace

TLockingThreads::TLockingThreads() {
  Start(HoldHeap, GetProcessHeap());
  Start(HoldHeap, reinterpret_cast<HANDLE>(_get_heap_handle()));
  Start(HoldLoaderLock, nullptr);
  Start(HoldEnvironmentLock, nullptr);
  // Must be started last, because `worker_` takes the last handle in `threads_`.
  Start(WaitIdle, stop_);
  worker_ = threads_.back();
}

TLockingThreads::~TLockingThreads() {
  // The flag ends the four lock loops and the event frees `WaitIdle`. The wait returns only once
  // all five threads have ended.
  stopping = true;
  SetEvent(stop_);
  WaitForMultipleObjects(static_cast<DWORD>(threads_.size()), threads_.data(), TRUE, INFINITE);
  for (HANDLE thread : threads_) CloseHandle(thread);
  CloseHandle(stop_);
}

void TLockingThreads::Start(LPTHREAD_START_ROUTINE routine, void* parameter) {
  threads_.push_back(CreateThread(nullptr, 0, routine, parameter, 0, nullptr));
}

DWORD TLockingThreads::WorkerSuspendCount() const {
  // `SuspendThread` returns the prior count, and the resume undoes this suspension, so a running
  // worker reports 0 and is left running.
  const DWORD count = SuspendThread(worker_);
  ResumeThread(worker_);
  return count;
}
