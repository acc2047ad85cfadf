// Building call stacks of other threads: 20 threads, each waiting 60 calls deep, are
// suspended one after the other and their stacks built from their stack pointer to
// their stack top, with the addresses resolved through this program's own tables, and
// again without resolving. Run by hand under Wine.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "capture/ThreadHandles.h"
#include "debuginfo/CallStackBuilder.h"
#include "debuginfo/ModuleRegistry.h"

namespace {

constexpr int kThreads = 20;
constexpr int kDepth = 60;

struct TWaitingThread {
  HANDLE Handle = nullptr;
  uintptr_t StackTop = 0;
  HANDLE Ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);

[[gnu::noinline]] int Descend(int depth, TWaitingThread& thread) {
  if (depth == 0) {
    SetEvent(thread.Ready);
    WaitForSingleObject(release, INFINITE);
    return 0;
  }
  const int result = Descend(depth - 1, thread) + 1;
  asm volatile("");
  return result;
}

DWORD WINAPI ThreadMain(void* argument) {
  auto& thread = *static_cast<TWaitingThread*>(argument);
  thread.StackTop = StackBase();
  return static_cast<DWORD>(Descend(kDepth, thread));
}

double BuildAll(std::vector<TWaitingThread>& threads, bool lookUp, size_t& entries) {
  entries = 0;
  const auto start = std::chrono::steady_clock::now();
  for (TWaitingThread& thread : threads) {
    SuspendThread(thread.Handle);
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
    GetThreadContext(thread.Handle, &context);
    TVeltrixStackList list;
    TCallStackSettings settings;
    settings.LookUp = lookUp;
    settings.ThreadID = GetThreadId(thread.Handle);
    BuildCallStack(list, context.Eip, context.Esp, thread.StackTop - 4, settings);
    entries += list.Count();
    ResumeThread(thread.Handle);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  CreateModulesRegistry();
  std::vector<TWaitingThread> threads(kThreads);
  for (TWaitingThread& thread : threads) {
    thread.Handle = CreateThread(nullptr, 0, ThreadMain, &thread, 0, nullptr);
    WaitForSingleObject(thread.Ready, INFINITE);
  }
  size_t entries = 0;
  BuildAll(threads, true, entries);  // registers the modules once
  const double resolved = BuildAll(threads, true, entries);
  const size_t resolvedEntries = entries;
  const double bare = BuildAll(threads, false, entries);
  std::printf("%d threads, %d calls deep\n", kThreads, kDepth);
  std::printf("resolved      %8.2f ms  %6.2f ms per stack  %zu entries\n", resolved * 1e3, resolved * 1e3 / kThreads,
              resolvedEntries);
  std::printf("not resolved  %8.2f ms  %6.2f ms per stack  %zu entries\n", bare * 1e3, bare * 1e3 / kThreads, entries);
  SetEvent(release);
  for (TWaitingThread& thread : threads) WaitForSingleObject(thread.Handle, INFINITE);
  FreeModulesRegistry();
  return 0;
}
