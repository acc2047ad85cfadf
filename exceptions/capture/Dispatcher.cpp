#include "capture/Dispatcher.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string_view>

#include "capture/AddressSpaceReserve.h"
#include "capture/ComponentState.h"
#include "capture/ComponentUse.h"
#include "capture/CurrentException.h"
#include "capture/FirstChance.h"
#include "capture/ForwardingMode.h"
#include "capture/HandlingSwitches.h"
#include "capture/ObjectValidity.h"
#include "capture/ThreadExceptionState.h"
#include "capture/ThreadHandles.h"
#include "options/VeltrixModuleOptions.h"
#include "capture/VeltrixThreadsList.h"
#include "rt/ExceptProc.h"
#include "rt/LoaderLock.h"
#include "rt/ProcessEnding.h"
#include "rt/RaiseHook.h"

std::atomic<bool> HandleInRaisingThread = false;
TProcessExceptionProc ProcessExceptionProc = [](const THandlingRequest&) { return true; };
TDialogShowingFlag ComponentDialogShowing;

namespace {

constexpr int kMessagesPerPass = 11;
constexpr std::chrono::milliseconds kPumpInterval{10};
constexpr std::string_view kSafecallPrefix = "[SafeCall Exception]: ";

CRITICAL_SECTION& MainHandlingLock() {
  static CRITICAL_SECTION lock = [] {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    return section;
  }();
  return lock;
}

std::atomic<uintptr_t> lastHandledAddress = 0;
std::atomic<DWORD> raisingThreadID = 0;
std::atomic<const std::function<void()>*> queuedProcedure = nullptr;
std::atomic<int> proceduresRunning = 0;

// Wakes the waiting raising thread: a procedure was queued, or a dialog came or went.
HANDLE WakeEvent() {
  static const HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  return event;
}

// Tells the handler thread that its queued procedure has run.
HANDLE ProcedureDoneEvent() {
  static const HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  return event;
}

class TProcedureRunning {
 public:
  TProcedureRunning() { ++proceduresRunning; }
  ~TProcedureRunning() { --proceduresRunning; }
};

void RunSwallowingExceptions(const std::function<void()>& procedure) {
  TProcedureRunning running;
  try {
    procedure();
  } catch (...) {
  }
}

bool IsSwallowedInput(UINT message) {
  return (message >= 0xA1 && message <= 0xA9) || (message >= WM_KEYDOWN && message <= WM_CHAR) ||
         (message >= WM_SYSKEYDOWN && message <= WM_SYSCHAR) || (message >= 0x201 && message <= 0x209);
}

// The waiting main thread's message pump. WM_QUIT is taken out of the queue and kept, to
// be posted again when the wait ends.
struct TWaitPump {
  bool Stopped = false;
  bool QuitDropped = false;
  WPARAM QuitCode = 0;
  std::chrono::steady_clock::time_point NextPass;

  // The pump rests kPumpInterval after each pass; a wake for a queued procedure or for a
  // dialog that came does not cut the rest short.
  void PassWhenDue() {
    if (Stopped || std::chrono::steady_clock::now() < NextPass) return;
    Pass();
    NextPass = std::chrono::steady_clock::now() + kPumpInterval;
  }

  DWORD TimeToNextPass() const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(NextPass - std::chrono::steady_clock::now());
    return static_cast<DWORD>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  }

  void Pass() {
    MSG message;
    for (int i = 0; i < kMessagesPerPass && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
      if (message.message == WM_QUIT) {
        QuitDropped = true;
        QuitCode = message.wParam;
      } else if (IsSwallowedInput(message.message)) {
        MessageBeep(MB_OK);
      } else {
        try {
          TranslateMessage(&message);
          DispatchMessageA(&message);
        } catch (...) {
          Stopped = true;
          return;
        }
      }
    }
  }
};

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

void NoteFocusedWindow(TExceptionNotice& notice) {
  notice.FocusWindow = GetFocus();
  notice.Cursor = GetCursor();
  if (!notice.FocusWindow) return;
  char text[257] = {};
  GetClassNameA(notice.FocusWindow, text, sizeof text);
  notice.FocusClassName = text;
  text[0] = 0;
  GetWindowTextA(notice.FocusWindow, text, sizeof text);
  notice.FocusText = text;
  std::string className = Upper(notice.FocusClassName);
  className.erase(0, className.find_first_not_of(' '));
  const bool password = GetWindowLongA(notice.FocusWindow, GWL_STYLE) & 0x20;
  if (className.find("EDIT") != std::string::npos && password) notice.FocusText.assign(notice.FocusText.size(), '*');
}

bool IsHiddenSafecallRaise(const TThrownObject& thrown) {
  const Exception* object = thrown.AsException();
  return RunningModuleOptions && !(RunningModuleOptions->BehaviourOptions() & 0x40) && IsValidObject(thrown) &&
         object && InheritsFromClassName(thrown, "Exception") && object->Message().rfind(kSafecallPrefix, 0) == 0;
}

void RunQueuedProcedure() {
  if (const std::function<void()>* procedure = queuedProcedure.load()) {
    RunSwallowingExceptions(*procedure);
    queuedProcedure = nullptr;
    SetEvent(ProcedureDoneEvent());
  }
}

// Runs the handling on a TExceptionThread and waits for it, keeping the raising thread
// useful meanwhile: it runs the procedures the handler thread queues and, while a dialog
// of the component shows, dispatches messages every 10 ms. It sleeps until one of these
// has something to do or the handler thread ends.
bool RunHandlerThread(const THandlingRequest& request, bool pumpMessages) {
  TExceptionThread* thread = new TExceptionThread(request);
  SetThreadPriority(thread->Handle(), THREAD_PRIORITY_HIGHEST);
  thread->Start();
  TWaitPump pump;
  const HANDLE handles[2] = {thread->Handle(), WakeEvent()};
  for (;;) {
    RunQueuedProcedure();
    const bool pumping = pumpMessages && ComponentDialogShowing && !pump.Stopped;
    if (pumping) pump.PassWhenDue();
    if (WaitForMultipleObjects(2, handles, FALSE, pumping ? pump.TimeToNextPass() : INFINITE) == WAIT_OBJECT_0) break;
  }
  const bool result = thread->Result();
  delete thread;
  if (pump.QuitDropped) PostQuitMessage(static_cast<int>(pump.QuitCode));
  return result;
}

// A handler thread would wait for a lock the raising thread may hold: the C run-time's
// exit lock once exit runs (a function-local static used for the first time registers
// its destructor under it), the loader's lock (a new thread takes it to start).
bool HandleInline() { return HandleInRaisingThread || ExitRunning() || LoaderLockHeldByCallingThread(); }

bool RunInline(THandlingRequest& request) {
  request.Inline = true;
  TThreadExceptionState& state = ThreadExceptionState();
  state.InProcessing = true;
  bool result = true;
  try {
    result = ProcessExceptionProc(request);
  } catch (...) {
  }
  state.InProcessing = false;
  return result;
}

// The run-time's own end of an exception no handler takes need not report it again,
// whichever exception procedure is in force by then (the program may be ending).
void NoteReported(const TThrownObject& thrown) {
  if (LastRaise().Thrown.Object == thrown.Object) MarkLastRaiseReported();
}

void ClearHandledException(TThreadExceptionState& state) {
  ClearCurrentException();
  state.SavedFrame = 0;
  state.Context.ContextFlags = 0;
  raisingThreadID = 0;
}

}  // namespace

void TExceptionThread::Execute() {
  ThreadExceptionState().InProcessing = true;
  try {
    result_ = ProcessExceptionProc(request_);
  } catch (...) {
  }
  running_ = false;
}

TDialogShowingFlag& TDialogShowingFlag::operator=(bool showing) {
  showing_ = showing;
  SetEvent(WakeEvent());
  return *this;
}

TMainHandlingLock::TMainHandlingLock() { EnterCriticalSection(&MainHandlingLock()); }
TMainHandlingLock::~TMainHandlingLock() { LeaveCriticalSection(&MainHandlingLock()); }

TMainHandlingTryLock::TMainHandlingTryLock() : owns_(TryEnterCriticalSection(&MainHandlingLock())) {}
TMainHandlingTryLock::~TMainHandlingTryLock() {
  if (owns_) LeaveCriticalSection(&MainHandlingLock());
}

bool HandleException(const TThrownObject& thrown, uintptr_t address, bool addressIsReturnAddress,
                     const TExceptionNotice& given, TOutcomeKind outcome, HMODULE module, TOutputChannel channel) {
  TComponentUse use;
  if (!use) return true;
  bool forwardedResult = true;
  if (ForwardException(thrown.Object, address, static_cast<uint8_t>(channel), module, forwardedResult)) {
    lastHandledAddress = address;
    NoteReported(thrown);
    return forwardedResult;
  }
  BeginHandlingRoom();
  const bool stackOverflow = InheritsFromClassName(thrown, "EStackOverflow");
  bool result = true;
  {
    TMainHandlingLock lock;
    TThreadExceptionState& state = ThreadExceptionState();
    if (state.InDispatch) {
      result = false;
    } else if (!ComponentServesCallingThread()) {
      // Shut down, or another thread began exit, while this thread waited for the lock.
    } else {
      state.InDispatch = true;
      if (IsHiddenSafecallRaise(thrown)) {
        result = false;
      } else if (RunningModuleOptions && RunningModuleOptions->Active()) {
        THandlingRequest request{thrown, address, addressIsReturnAddress, outcome, module, channel, given, false};
        TExceptionNotice& notice = request.Notice;
        notice.ThreadID = GetCurrentThreadId() == FreezeWatchdogThreadID ? MainThreadID() : GetCurrentThreadId();
        if (!notice.Context && state.Context.ContextFlags) notice.Context = &state.Context;
        if (!notice.Record && state.FaultObject && state.FaultObject == thrown.Object) notice.Record = &state.FaultRecord;
        if (!notice.StackTop) notice.StackTop = StackBase();
        if (!notice.Frame) notice.Frame = state.SavedFrame;
        NoteFocusedWindow(notice);
        lastHandledAddress = address;
        raisingThreadID = GetCurrentThreadId();
        // Reported now: the end of the block that catches it reports it no more.
        if (ThreadsRegistry) ThreadsRegistry->SetThreadFlag(notice.ThreadID, true);
        result = HandleInline() ? RunInline(request)
                                : RunHandlerThread(request, GetCurrentThreadId() == MainThreadID() && !stackOverflow);
        ClearHandledException(state);
        NoteReported(thrown);
      }
      state.InDispatch = false;
    }
  }
  EndHandlingRoom();
  return result;
}

bool ExceptionManager(const TThrownObject& thrown, uintptr_t address, TOutputChannel channel, HMODULE module) {
  TComponentUse use;
  if (!use) return true;
  TMainHandlingLock lock;
  bool forwardedResult = true;
  if (ForwardException(thrown.Object, address, static_cast<uint8_t>(channel), ComponentModuleHandle(), forwardedResult))
    return forwardedResult;
  if (!HandlingEnabledForCurrentThread()) return true;
  const TCurrentException current = CurrentException();
  if (!IsReportableObject(thrown) && !IsReportableObject(current.Object)) return true;
  TThrownObject object = thrown;
  if (!IsValidObject(thrown)) {
    object = current.Object;
    address = current.LastAddress;
  }
  TThreadExceptionState& state = ThreadExceptionState();
  if (!state.SavedFrame) state.SavedFrame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) + 4;
  // A catch block runs after its frames were unwound: the stack the raise left is the one
  // the first-chance decision copied.
  const uint32_t raiseNumber = RaiseNumberOf(object.Object);
  const TStackCopy copy = StackCopyOf(raiseNumber);
  TExceptionNotice notice;
  UseStackCopy(copy, raiseNumber, notice);
  return HandleException(object, address, current.AddressIsReturnAddress, notice, TOutcomeKind::None, module, channel);
}

void RunInRaisingThread(const std::function<void()>& procedure) {
  const DWORD raiser = raisingThreadID;
  if (raiser && raiser != GetCurrentThreadId()) {
    ResetEvent(ProcedureDoneEvent());
    queuedProcedure = &procedure;
    SetEvent(WakeEvent());
    WaitForSingleObject(ProcedureDoneEvent(), INFINITE);
    return;
  }
  RunSwallowingExceptions(procedure);
}

bool QueuedProcedureRunning() { return proceduresRunning > 0; }

uintptr_t LastHandledExceptionAddress() { return lastHandledAddress; }

void WaitForHandling() { TMainHandlingLock lock; }
