#pragma once
#include <windows.h>

#include <vector>

#include "capture/ThreadHandles.h"
#include "capture/VeltrixStackList.h"
#include "debuginfo/CallStackBuilder.h"

// Threads that wait a given number of calls deep until released: the other threads of a
// program whose call stacks the benchmarks build, as the handling does.
class TWaitingThreads {
 public:
  TWaitingThreads(int count, int depth) : threads_(count) {
    for (TThreadState& thread : threads_) {
      thread.Depth = depth;
      thread.Release = release_;
      thread.Handle = CreateThread(nullptr, 0, ThreadMain, &thread, 0, nullptr);
      WaitForSingleObject(thread.Ready, INFINITE);
    }
  }
  ~TWaitingThreads() {
    SetEvent(release_);
    for (TThreadState& thread : threads_) {
      WaitForSingleObject(thread.Handle, INFINITE);
      CloseHandle(thread.Handle);
      CloseHandle(thread.Ready);
    }
    CloseHandle(release_);
  }

  // Each thread stopped in turn and its stack added to `list`, from its stack pointer to
  // its stack top.
  void BuildStacks(TVeltrixStackList& list, bool lookUp = true) {
    for (TThreadState& thread : threads_) {
      SuspendThread(thread.Handle);
      CONTEXT context{};
      context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
      GetThreadContext(thread.Handle, &context);
      TCallStackSettings settings;
      settings.LookUp = lookUp;
      settings.ThreadID = GetThreadId(thread.Handle);
      BuildCallStack(list, context.Eip, context.Esp, thread.StackTop - 4, settings);
      ResumeThread(thread.Handle);
    }
  }

 private:
  struct TThreadState {
    int Depth = 0;
    HANDLE Release = nullptr;
    HANDLE Handle = nullptr;
    uintptr_t StackTop = 0;
    HANDLE Ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  };

  [[gnu::noinline]] static int Descend(int depth, TThreadState& thread) {
    if (depth == 0) {
      SetEvent(thread.Ready);
      WaitForSingleObject(thread.Release, INFINITE);
      return 0;
    }
    const int result = Descend(depth - 1, thread) + 1;
    asm volatile("");
    return result;
  }

  static DWORD WINAPI ThreadMain(void* argument) {
    auto& thread = *static_cast<TThreadState*>(argument);
    thread.StackTop = StackBase();
    return static_cast<DWORD>(Descend(thread.Depth, thread));
  }

  HANDLE release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::vector<TThreadState> threads_;
};
