#pragma once
#include <windows.h>

#include <exception>
#include <functional>

// The queue of calls that other threads hand to the main thread (TThread::Synchronize).
// The main thread runs them from its message loop through CheckSynchronize; a queued call
// signals SyncEvent and calls WakeMainThread, which the user-interface layer sets to post
// a message that wakes its message loop.

struct TSyncRequest {
  const std::function<void()>* Method;
  std::exception_ptr Failure;
  HANDLE Done;
};

// Runs every queued call on the main thread; returns true when at least one ran. Does
// nothing on other threads.
bool CheckSynchronize();

// Signalled (auto-reset) whenever a call is queued; a loop that waits for the main thread
// can include it in its wait.
HANDLE SyncEvent();

// Called on the queuing thread after a call is queued. Default: nothing.
extern void (*WakeMainThread)();

// Queues the request and waits until the main thread has run it.
void QueueSynchronizedCall(TSyncRequest& request);

// The synchronisation dispatcher's catch-all: runs one queued call on the main thread and
// keeps any exception it raises in the request for the waiting thread. Every exception of
// a synchronised call ends its road here, so a first handler in this frame means "no
// handler of the program".
void RunSynchronizedCall(TSyncRequest& request) noexcept;

// Where the waiting thread raises the synchronised call's exception again.
[[noreturn]] void ReraiseSynchronizedException(std::exception_ptr failure);
