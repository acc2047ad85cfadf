#include "capture/FreezeThread.h"

#include <atomic>

#include "capture/ComponentState.h"
#include "capture/EngineSystem.h"
#include "capture/ForwardingMode.h"
#include "capture/ReplacedFunctions.h"
#include "capture/SafeSuspension.h"
#include "capture/ThreadExceptionState.h"
#include "capture/VeltrixThreadsList.h"
#include "options/HostEnvironment.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/ExceptProc.h"

namespace {

constexpr DWORD kPingTimeout = 50;
constexpr DWORD kPause = 50;
constexpr int kPausesAfterAnswer = 5;
constexpr TCustomizedTextIndex kFrozenText = 156;
constexpr DWORD kFullContextFlags = 0x10007;
// Long enough for the watchdog to finish a ping and a pause and see that it must end.
constexpr DWORD kLibraryStopWait = 200;

std::atomic<TFreezeThread*> watchdog = nullptr;
std::atomic<bool> starting = false;

struct TMainThread {
  HANDLE Handle = nullptr;
  uintptr_t StackTop = 0;
};

TMainThread MainThreadRecord() {
  TVeltrixThreadsList* registry = ThreadsRegistry;
  if (!registry) return {};
  TThreadsReadLock guard(*registry);
  const int index = registry->IndexOfThreadID(MainThreadID());
  if (index < 0) return {};
  return {registry->Items(index)->Handle, registry->Items(index)->StackTop};
}

int32_t FreezeLimit() {
  const TVeltrixModuleOptions* options = RunningModuleOptions;
  return options ? options->FreezeTimeout() * 1000 : 0;
}

bool Answers(HWND window) {
  DWORD_PTR result;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_BLOCK, kPingTimeout, &result) || !IsWindow(window);
}

// The report runs on this thread as if the main thread had raised it; the main thread
// stays suspended meanwhile and resumes whatever happens. It is held only where it holds
// and awaits none of the locks the handling takes (a heap's among them), and this thread
// makes what it needs before: its own state (thread-locals are allocated on first use),
// the suspension's list of locks, and the mark that keeps the replaced ResumeThread from
// keeping a copy of its stack each time a try lets the main thread run on.
class TMainThreadHeld {
 public:
  explicit TMainThreadHeld(HANDLE thread) : thread_(thread), state_(ThreadExceptionState()) {
    TSafeSuspension suspension(1);
    state_.InProcessing = true;
    held_ = suspension.Suspend(thread_);
    state_.InProcessing = held_;
  }
  ~TMainThreadHeld() {
    if (!held_) return;
    ResumeThreadHook(thread_);
    state_.InProcessing = false;
  }
  TMainThreadHeld(const TMainThreadHeld&) = delete;
  TMainThreadHeld& operator=(const TMainThreadHeld&) = delete;
  bool Held() const { return held_; }

 private:
  HANDLE thread_;
  TThreadExceptionState& state_;
  bool held_ = false;
};

// A library that takes the program's options leaves the watching to the program's component.
bool WatchedByTheProgram(const TVeltrixModuleOptions& options) {
  return ForwardingMode && (options.BehaviourOptions() & boUseMainModuleOptions);
}

// A library stops while the loader holds its lock, which an ending thread needs too: the
// watchdog is given the time to stop watching, then whatever is left of it is killed.
void EndWatchdog(TFreezeThread& thread) {
  thread.Terminate();
  if (ComponentModuleHandle() != GetModuleHandleA(nullptr) &&
      WaitForSingleObject(thread.Handle(), kLibraryStopWait) == WAIT_TIMEOUT)
    TerminateThread(thread.Handle(), 1);
  thread.WaitFor();
}

}  // namespace

void TFreezeThread::Execute() {
  const HWND window = WaitForMainWindow();
  while (window && !Terminated()) {
    if (!StaysSilent(window) || Terminated()) continue;
    bool reported = ReportFrozenMainThread();
    // One report for one freeze: the count starts again once the window has answered. A
    // main thread never met where it could be held is tried again while the freeze lasts.
    while (!Terminated() && !Answers(window))
      if (!reported) reported = ReportFrozenMainThread();
  }
}

HWND TFreezeThread::WaitForMainWindow() {
  HWND window = FindProcessMainWindow(GetCurrentProcessId());
  while (!window && !Terminated()) {
    Sleep(kPause);
    window = FindProcessMainWindow(GetCurrentProcessId());
  }
  return window;
}

bool TFreezeThread::StaysSilent(HWND window) {
  int32_t silence = 0;
  do {
    if (Answers(window)) {
      for (int i = 0; i < kPausesAfterAnswer && !Terminated(); ++i) Sleep(kPause);
      silence = 0;
    } else {
      silence += kPingTimeout;
    }
  } while (!Terminated() && (silence == 0 || silence < FreezeLimit()));
  return !Terminated();
}

bool TFreezeThread::ReportFrozenMainThread() {
  const TVeltrixModuleOptions* options = RunningModuleOptions;
  const TMainThread main = MainThreadRecord();
  if (!options || !main.Handle) return true;
  // Made before the main thread stops: it may hold the heap's lock while suspended.
  EFrozenApplication error(options->GetExpandedText(kFrozenText));
  // A handling in progress keeps the main thread waiting; it is no freeze of the program,
  // and suspending its thread there could stop the handling itself.
  TMainHandlingTryLock lock;
  if (!lock.Owns()) return true;
  TMainThreadHeld held(main.Handle);
  if (!held.Held()) return false;
  CONTEXT context{};
  context.ContextFlags = kFullContextFlags;
  if (!GetThreadContext(main.Handle, &context) || !context.Eip || !context.Esp) return true;
  TExceptionNotice notice;
  notice.Context = &context;
  notice.Frame = context.Esp;
  notice.StackTop = main.StackTop;
  HandleException(TThrownObject{&error, &typeid(EFrozenApplication)}, context.Eip, false, notice, TOutcomeKind::None,
                  GetModuleHandleA(nullptr), TOutputChannel::Automatic);
  return true;
}

void StartFreezeThread() {
  const TVeltrixModuleOptions* options = RunningModuleOptions;
  if (IsHostIDE() || watchdog || !options || !options->FreezeActivate() || WatchedByTheProgram(*options) ||
      starting.exchange(true))
    return;
  auto* thread = new TFreezeThread;
  FreezeWatchdogThreadID = thread->ThreadID();
  SetThreadPriority(thread->Handle(), THREAD_PRIORITY_NORMAL);
  watchdog = thread;
  thread->Start();
  starting = false;
}

void StopFreezeThread() {
  TFreezeThread* thread = watchdog;
  if (IsHostIDE() || !thread) return;
  EndWatchdog(*thread);
  delete thread;
  watchdog = nullptr;
  FreezeWatchdogThreadID = 0;
}

bool FreezeThreadRunning() { return watchdog != nullptr; }
