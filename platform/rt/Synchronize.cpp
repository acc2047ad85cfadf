/*
 * Keeps a mutex-guarded first-in, first-out queue of request pointers. QueueSynchronizedCall
 * pushes a request, signals the auto-reset event and blocks on the request's Done event.
 * CheckSynchronize, on the main thread only, pops each request, runs it while catching any
 * exception into Failure, then signals Done.
 */
#include "rt/Synchronize.h"

#include <deque>
#include <mutex>

#include "rt/ExceptProc.h"

void (*WakeMainThread)() = nullptr;

namespace {

std::mutex queueLock;
std::deque<TSyncRequest*> queue;

HANDLE CreateSyncEvent() { return CreateEventA(nullptr, FALSE, FALSE, nullptr); }

}  // namespace

HANDLE SyncEvent() {
  // Created once, on first use, by a local static whose initialisation the language makes
  // thread-safe; it is never closed.
  static const HANDLE event = CreateSyncEvent();
  return event;
}

__attribute__((noinline)) void RunSynchronizedCall(TSyncRequest& request) noexcept {
  try {
    (*request.Method)();
  } catch (...) {
    request.Failure = std::current_exception();
  }
}

__attribute__((noinline)) void ReraiseSynchronizedException(std::exception_ptr failure) {
  std::rethrow_exception(failure);
}

void QueueSynchronizedCall(TSyncRequest& request) {
  {
    std::lock_guard<std::mutex> guard(queueLock);
    queue.push_back(&request);
  }
  SetEvent(SyncEvent());
  if (WakeMainThread) WakeMainThread();
  WaitForSingleObject(request.Done, INFINITE);
}

bool CheckSynchronize() {
  if (GetCurrentThreadId() != MainThreadID()) return false;
  bool ran = false;
  for (;;) {
    TSyncRequest* request;
    {
      std::lock_guard<std::mutex> guard(queueLock);
      if (queue.empty()) return ran;
      request = queue.front();
      queue.pop_front();
    }
    // The lock is released before the call runs, so other threads can keep queuing meanwhile.
    RunSynchronizedCall(*request);
    SetEvent(request->Done);
    ran = true;
  }
}
