#pragma once
#include <windows.h>

#include <atomic>
#include <exception>
#include <functional>

#include "rt/StandardErrors.h"

// A thread of the class library. The operating-system thread is created suspended, through
// the import table's CreateThread, when the object is constructed (so ThreadID and Handle
// are valid at once); Start (or Resume) lets it run Execute. A C++ object cannot run a
// virtual Execute before its most-derived constructor has finished, so every thread
// starts suspended: create it, then call Start (StartThread does both).
//
// An exception that escapes Execute ends the thread, not the program: it is kept as
// FatalException. With FreeOnTerminate the object deletes itself when Execute ends; the
// creator then must not touch it after Start. Otherwise destroying the object terminates
// the thread and waits for it to end (a thread never started ends without Execute).
class TThread {
 public:
  TThread();
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();
  // The same as Start for a thread that has not started; raises EThread otherwise.
  void Resume() { Start(); }
  // Asks Execute to end: sets Terminated, which Execute is expected to poll.
  void Terminate() { terminated_ = true; }
  // Waits until the thread has ended and returns ReturnValue. Called on the main thread,
  // it keeps running synchronised calls while it waits. Raises EThread for a thread that
  // has not started or when called on the thread itself.
  int WaitFor();

  bool Terminated() const { return terminated_; }
  bool Finished() const { return finished_; }
  DWORD ThreadID() const { return threadID_; }
  HANDLE Handle() const { return handle_; }
  const std::exception_ptr& FatalException() const { return fatalException_; }

  bool FreeOnTerminate = false;
  int ReturnValue = 0;  // the thread's exit code

  // Runs the method in the main thread and waits for it; an exception it raises is
  // raised again in the calling thread. On the main thread the method runs directly.
  static void Synchronize(const std::function<void()>& method);

  // The routine every thread of this class starts in (its parameter is the object).
  static LPTHREAD_START_ROUTINE StartRoutine() { return ThreadProc; }

 protected:
  virtual void Execute() = 0;

 private:
  static DWORD WINAPI ThreadProc(void* self);
  void Run();

  HANDLE handle_ = nullptr;
  DWORD threadID_ = 0;
  std::atomic<bool> terminated_ = false;
  std::atomic<bool> finished_ = false;  // Execute has ended
  bool started_ = false;
  bool skipExecute_ = false;
  std::exception_ptr fatalException_;
};

// Creates a thread of class T and starts it.
template <class T, class... Args>
T* StartThread(Args&&... args) {
  T* thread = new T(std::forward<Args>(args)...);
  thread->Start();
  return thread;
}
