#pragma once
#include <windows.h>

#include <atomic>
#include <vector>

// Threads that hold, nearly all the time, the locks a handling needs while it keeps
// threads suspended (the process heap's, the C run-time heap's, the loader's and the
// environment's), and one that only waits. Started through the program's
// CreateThread, so the component knows them; stopped and waited for when the object goes.
class TLockingThreads {
 public:
  TLockingThreads();
  ~TLockingThreads();
  TLockingThreads(const TLockingThreads&) = delete;
  TLockingThreads& operator=(const TLockingThreads&) = delete;

  // The suspend count the waiting thread had: 0 while it runs.
  DWORD WorkerSuspendCount() const;

 private:
  void Start(LPTHREAD_START_ROUTINE routine, void* parameter);

  const HANDLE stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::vector<HANDLE> threads_;
  HANDLE worker_ = nullptr;
};
