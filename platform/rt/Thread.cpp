/*
 * Implements TThread over a Win32 thread created suspended. Start resumes it, ThreadProc runs
 * Execute through Run, which keeps any escaping exception, and the destructor stops the thread and
 * waits for it. Synchronize queues a call for the main thread and raises its failure again.
 */
#include "rt/Thread.h"

#include "rt/ExceptProc.h"
#include "rt/Synchronize.h"

TThread::TThread() {
  handle_ = CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, &threadID_);
  if (!handle_) throw EThread("Thread creation error: system error " + std::to_string(GetLastError()));
}

TThread::~TThread() {
  // With FreeOnTerminate, ThreadProc deletes the object on the thread itself, and a wait there
  // would never return.
  if (GetCurrentThreadId() != threadID_) {
    Terminate();
    // A thread that never started is still resumed, with Execute skipped, so that WaitFor has an
    // ending to wait for.
    if (!started_) {
      skipExecute_ = true;
      Start();
    }
    WaitFor();
  }
  CloseHandle(handle_);
}

void TThread::Start() {
  if (started_) throw EThread("Cannot call Start on a running or suspended thread");
  started_ = true;
  ResumeThread(handle_);
}

int TThread::WaitFor() {
  if (!started_) throw EThread("Cannot wait for a thread that has not started");
  if (GetCurrentThreadId() == threadID_) throw EThread("Cannot call WaitFor on the thread itself");
  if (GetCurrentThreadId() == MainThreadID()) {
    HANDLE handles[2] = {handle_, SyncEvent()};
    while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0) CheckSynchronize();
  } else {
    WaitForSingleObject(handle_, INFINITE);
  }
  DWORD exitCode = 0;
  GetExitCodeThread(handle_, &exitCode);
  return static_cast<int>(exitCode);
}

DWORD WINAPI TThread::ThreadProc(void* self) {
  TThread* thread = static_cast<TThread*>(self);
  thread->Run();
  // ReturnValue is read before the FreeOnTerminate delete frees the object.
  int result = thread->ReturnValue;
  if (thread->FreeOnTerminate) delete thread;
  return static_cast<DWORD>(result);
}

void TThread::Run() {
  if (!skipExecute_) {
    try {
      Execute();
    } catch (...) {
      fatalException_ = std::current_exception();
    }
  }
  finished_ = true;
}

void TThread::Synchronize(const std::function<void()>& method) {
  if (GetCurrentThreadId() == MainThreadID()) {
    method();
    return;
  }
  TSyncRequest request{&method, nullptr, CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  QueueSynchronizedCall(request);
  CloseHandle(request.Done);
  if (request.Failure) ReraiseSynchronizedException(request.Failure);
}
