#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "capture/HandlerSearch.h"
#include "rt/Thread.h"
#include "rt/ThrownObject.h"

// Where a report goes: 0 automatic (console text in a console program, else the dialog),
// 1 the application's exception handler, 2 a web page.
enum class TOutputChannel : uint8_t { Automatic = 0, ApplicationHandler = 1, HtmlPage = 2 };

// What the handling procedure is told about the exception besides the object.
struct TExceptionNotice {
  bool Handled = false;  // the program caught it; reported because the options ask so
  const CONTEXT* Context = nullptr;
  const EXCEPTION_RECORD* Record = nullptr;  // the system's record, when the object is a fault's
  uintptr_t StackTop = 0;
  uintptr_t Frame = 0;
  uintptr_t FrameSource = 0;  // where Frame's bytes lay on the stack when Frame is a copy of it
  DWORD ThreadID = 0;
  HWND FocusWindow = nullptr;
  std::string FocusClassName;  // at most 256 characters
  std::string FocusText;       // password edits give asterisks
  HCURSOR Cursor = nullptr;
};

struct THandlingRequest {
  TThrownObject Thrown;
  uintptr_t Address = 0;
  bool AddressIsReturnAddress = false;
  TOutcomeKind Outcome = TOutcomeKind::None;
  HMODULE Module = nullptr;
  TOutputChannel Channel = TOutputChannel::Automatic;
  TExceptionNotice Notice;
  bool Inline = false;
};

// The handling procedure, run on a TExceptionThread while the raising thread waits. Its
// result is the dispatcher's: true when the caller's own standard handling should still
// run. The default handles nothing and returns true.
using TProcessExceptionProc = bool (*)(const THandlingRequest& request);
extern TProcessExceptionProc ProcessExceptionProc;

// Set while one of the component's dialogs shows: the waiting main thread then keeps
// dispatching window messages. Setting it wakes the waiting thread.
class TDialogShowingFlag {
 public:
  TDialogShowingFlag& operator=(bool showing);
  operator bool() const { return showing_; }

 private:
  std::atomic<bool> showing_ = false;
};
extern TDialogShowingFlag ComponentDialogShowing;

// Set while the process ends (the late leak report): the C run-time then holds its exit
// lock, which a handler thread may need (a static object first used registers its
// destructor), so the handling runs inline in the raising thread. It also runs there
// whenever exit has begun and when the raising thread holds the loader's lock.
extern std::atomic<bool> HandleInRaisingThread;

// The one entry of every exception the component reports. Serialises handling across the
// process, refuses re-entry on a thread (result false), runs the handling procedure on a
// fresh highest-priority thread (or inline, see HandleInRaisingThread) and waits for it;
// the raise it reports is marked reported for the run-time (MarkLastRaiseReported). Empty
// fields of the notice are filled from the raising thread. In forwarding mode the
// program's component handles it.
bool HandleException(const TThrownObject& thrown, uintptr_t address, bool addressIsReturnAddress,
                     const TExceptionNotice& given, TOutcomeKind outcome, HMODULE module, TOutputChannel channel);

// The entry of the replaced exception handlers of the class library: an object that is
// not reportable is replaced by the current exception's when that one is.
bool ExceptionManager(const TThrownObject& thrown, uintptr_t address, TOutputChannel channel, HMODULE module);

// Runs the procedure in the thread that raised the exception being handled (the handler
// thread hands it over and waits); elsewhere it runs at once. Exceptions it raises are
// swallowed.
void RunInRaisingThread(const std::function<void()>& procedure);
// While a procedure handed to RunInRaisingThread runs (in the raising thread or inline):
// the application handler then knows the exception is the procedure's, not a re-entry.
bool QueuedProcedureRunning();

// Holds the main handling lock for a scope: no exception is handled meanwhile (the
// background delivery holds it for a whole send).
class TMainHandlingLock {
 public:
  TMainHandlingLock();
  ~TMainHandlingLock();
  TMainHandlingLock(const TMainHandlingLock&) = delete;
  TMainHandlingLock& operator=(const TMainHandlingLock&) = delete;
};

// Takes the main handling lock only when no other thread holds it: a watchdog that must
// not wait for a handling in progress.
class TMainHandlingTryLock {
 public:
  TMainHandlingTryLock();
  ~TMainHandlingTryLock();
  TMainHandlingTryLock(const TMainHandlingTryLock&) = delete;
  TMainHandlingTryLock& operator=(const TMainHandlingTryLock&) = delete;
  bool Owns() const { return owns_; }

 private:
  bool owns_;
};

// Returns once no handling runs (takes and releases the main handling lock).
void WaitForHandling();

// The raise address of the last exception the dispatcher handed to the handling
// procedure (the exception procedure does not decide on it again).
uintptr_t LastHandledExceptionAddress();

// Base of the component's own thread classes: they are never registered and their
// Execute is never wrapped.
class TComponentThread {
 public:
  virtual ~TComponentThread() = default;
};

class TExceptionThread : public TThread, public TComponentThread {
 public:
  explicit TExceptionThread(const THandlingRequest& request) : request_(request) {}
  bool Running() const { return running_; }
  bool Result() const { return result_; }

 protected:
  void Execute() override;

 private:
  THandlingRequest request_;
  std::atomic<bool> running_ = true;
  bool result_ = true;
};
