/*
 * Drives the installed first-chance capture and checks which raises reach the handling procedure.
 * RecordDispatch appends each dispatch under a mutex, and TakeDispatches hands the list over and
 * empties it. The fixture clears the verdict cache and any leftover dispatches before each test.
 * Most raises run on a thread of their own, whose exit code shows whether a handler took the
 * exception. Several tests swap ProcessExceptionProc for a procedure that runs code back in the
 * raising thread, to probe re-entry, serialisation and the marking of queued procedures.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "CaptureTestSupport.h"
#include "capture/AddressSpaceReserve.h"
#include "capture/Dispatcher.h"
#include "capture/FirstChance.h"
#include "capture/HandlingSwitches.h"
#include "capture/VerdictCache.h"
#include "rt/ExceptProc.h"
#include "rt/ModuleTable.h"
#include "rt/StandardErrors.h"
#include "rt/Thread.h"

// Every raise passes the installed capture. A table of throw and catch shapes compares the
// first-chance verdict (seen as dispatches to a recording handling procedure) with what
// really happens afterwards.

namespace {

struct TDispatch {
  std::string ClassName;
  TOutcomeKind Outcome;
  TOutputChannel Channel;
  DWORD RaisingThread;
  DWORD HandlingThread;
  // LastStackCopy() taken while handling, so the test can check that the raising thread's stack
  // was copied first.
  TStackCopy StackCopy;
};

std::mutex dispatchLock;
std::vector<TDispatch> dispatches;

// Called on the handling thread, which differs from the raising one, and possibly from several
// threads at once; hence the lock.
bool RecordDispatch(const THandlingRequest& request) {
  std::lock_guard<std::mutex> guard(dispatchLock);
  dispatches.push_back({request.Thrown.ClassName(), request.Outcome, request.Channel, request.Notice.ThreadID,
                        GetCurrentThreadId(), LastStackCopy()});
  return true;
}

std::vector<TDispatch> TakeDispatches() {
  std::lock_guard<std::mutex> guard(dispatchLock);
  // Returns everything collected and leaves the list empty for the next check.
  return std::exchange(dispatches, {});
}

class Capture : public testing::Test {
 protected:
  void SetUp() override {
    // Without this, a verdict cached by an earlier test could decide a raise here instead of a
    // fresh decision.
    VerdictCache().Clear();
    TakeDispatches();
  }
  TInstalledCapture capture_{RecordDispatch};
};

// A cleanup on the way out, so that "cleanup only" has a frame with unwind work.
struct TCleanup {
  // Points at the caller's flag; the destructor sets it during unwinding.
  bool* Ran;
  ~TCleanup() { *Ran = true; }
};

// noipa: inferred as never returning, it would make the recursion below look endless.
[[gnu::noipa]] void Raise() { throw EConvertError("shape"); }

// RaiseNested(3) puts four nested frames between the throw and the base-class catch that takes it.
[[gnu::noinline]] void RaiseNested(int depth) {
  if (depth == 0)
    Raise();
  else
    RaiseNested(depth - 1);
  // Work after the call keeps it from being a tail call, so each frame stays on the stack.
  asm volatile("");
}

// The volatile write through null raises an access violation, which the shapes expect to arrive as
// EAccessViolation.
[[gnu::noinline]] void Fault() { *static_cast<volatile int*>(nullptr) = 1; }

// Each shape runs its exception and says whether a handler of its own took it.
using TShape = bool (*)();

bool TypedCatch() {
  try { Raise(); } catch (const EConvertError&) { return true; }
  return false;
}
bool BaseClassCatch() {
  try { RaiseNested(3); } catch (const Exception&) { return true; }
  return false;
}
bool NonMatchingThenMatching() {
  try {
    // The inner handler does not match, so the search carries on to the outer one.
    try { Raise(); } catch (const EMathError&) { return false; }
  } catch (const EConvertError&) { return true; }
  return false;
}
bool CatchAll() {
  try { Raise(); } catch (...) { return true; }
  return false;
}
bool Nested() {
  try {
    try { Raise(); } catch (const EConvertError&) {}
    // A second, separate raise after the first was fully handled.
    Raise();
  } catch (const EConvertError&) { return true; }
  return false;
}
bool Rethrow() {
  try {
    // The rethrow passes on the same object, which the outer typed handler takes.
    try { Raise(); } catch (...) { throw; }
  } catch (const EConvertError&) { return true; }
  return false;
}
bool ThrowInsideAHandler() {
  try {
    // A new exception raised from inside a handler while the first is still active.
    try { Raise(); } catch (const EConvertError&) { throw EMathError("second"); }
  } catch (const EMathError&) { return true; }
  return false;
}
bool LibraryInternalThrow() {
  std::vector<int> values(2);
  // at(5) on a two-element vector throws std::out_of_range from inside the library.
  try { return values.at(5) == 0; } catch (const std::out_of_range&) { return true; }
}
bool ConvertedFault() {
  try { Fault(); } catch (const EAccessViolation&) { return true; }
  return false;
}
bool CleanupOnly() {
  bool ran = false;
  TCleanup cleanup{&ran};
  // Nothing catches this: the destructor is the only unwind work, and the return is never reached.
  Raise();
  return true;
}
bool NoHandler() {
  Raise();
  return true;
}
bool NoHandlerForLibraryThrow() {
  std::vector<int> values(2);
  return values.at(5) == 0;
}
bool RaiseAbort() { throw EAbort("silent"); }
bool UnhandledFault() {
  Fault();
  return true;
}

struct TShapeCase {
  const char* Name;
  TShape Shape;
  // ClassName is compared only for unhandled shapes, because handled ones must produce no
  // dispatch.
  bool Handled;
  const char* ClassName;
};

const TShapeCase kShapes[] = {
    {"typed catch", TypedCatch, true, ""},
    {"base-class catch", BaseClassCatch, true, ""},
    {"non-matching then matching", NonMatchingThenMatching, true, ""},
    {"catch(...)", CatchAll, true, ""},
    {"nested", Nested, true, ""},
    {"rethrow", Rethrow, true, ""},
    {"throw inside a handler", ThrowInsideAHandler, true, ""},
    {"library-internal throw", LibraryInternalThrow, true, ""},
    {"converted hardware fault", ConvertedFault, true, ""},
    {"cleanup only", CleanupOnly, false, "EConvertError"},
    {"no handler", NoHandler, false, "EConvertError"},
    {"library-internal throw, no handler", NoHandlerForLibraryThrow, false, "std::out_of_range"},
    {"converted hardware fault, no handler", UnhandledFault, false, "EAccessViolation"},
};

// The thread exits with 0 when its handler took the exception and 2 when it returned false. An
// exception that nothing takes ends the thread, and the test expects exit code 1 then.
DWORD WINAPI RunShape(void* shape) { return reinterpret_cast<TShape>(shape)() ? 0 : 2; }

TEST_F(Capture, ShapesAreDispatchedExactlyWhenNoHandlerTakesThem) {
  for (const TShapeCase& c : kShapes) {
    SCOPED_TRACE(c.Name);
    // On a thread of its own: an exception that nothing takes ends only that thread.
    HANDLE thread = CreateThread(nullptr, 0, RunShape, reinterpret_cast<void*>(c.Shape), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeThread(thread, &exitCode);
    CloseHandle(thread);
    const std::vector<TDispatch> seen = TakeDispatches();
    EXPECT_EQ(exitCode, c.Handled ? 0u : 1u);
    if (c.Handled) {
      EXPECT_TRUE(seen.empty());
    } else {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].ClassName, c.ClassName);
      EXPECT_EQ(seen[0].Outcome, TOutcomeKind::None);
      EXPECT_EQ(seen[0].Channel, TOutputChannel::Automatic);
      // The handling runs on a thread other than the raising one.
      EXPECT_NE(seen[0].HandlingThread, seen[0].RaisingThread);
      // The raising stack was copied first, from the raising code up.
      EXPECT_EQ(seen[0].StackCopy.ThreadID, seen[0].RaisingThread);
      // More than 64 bytes means a real stack region was copied, not an empty copy.
      EXPECT_GT(seen[0].StackCopy.Bytes.size(), 64u);
    }
  }
}

class TSynchronizedRaise : public TThread {
 public:
  bool CaughtAgain = false;

 protected:
  void Execute() override {
    try {
      // The lambda runs on the main thread. Its raise is dispatched from there with the
      // SynchronizeDispatcher outcome and then arrives again in Execute, where it is caught.
      Synchronize([] { Raise(); });
    } catch (const EConvertError&) {
      CaughtAgain = true;
    }
  }
};

TEST_F(Capture, ARaiseInASynchronizedMethodIsDispatchedFromTheMainThread) {
  TSynchronizedRaise thread;
  thread.Start();
  thread.WaitFor();
  EXPECT_TRUE(thread.CaughtAgain);
  const std::vector<TDispatch> seen = TakeDispatches();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Outcome, TOutcomeKind::SynchronizeDispatcher);
  EXPECT_EQ(seen[0].RaisingThread, MainThreadID());
}

class TEscapingExecute : public TThread {
 protected:
  // Escapes Execute; the thread class still records it, as FatalException() shows.
  void Execute() override { Raise(); }
};

TEST_F(Capture, AnExceptionEscapingExecuteIsReportedOnceAndTheThreadClassStillSeesIt) {
  TEscapingExecute thread;
  thread.Start();
  thread.WaitFor();
  EXPECT_TRUE(thread.FatalException());
  const std::vector<TDispatch> seen = TakeDispatches();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].ClassName, "EConvertError");
  EXPECT_EQ(seen[0].RaisingThread, thread.ThreadID());
}

TEST_F(Capture, AbortsAndUnreadableObjectsAreNeverDispatched) {
  HANDLE thread = CreateThread(nullptr, 0, RunShape, reinterpret_cast<void*>(&RaiseAbort), 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_TRUE(TakeDispatches().empty());

  TFirstChanceRaise unreadable;
  // Address 16 is not readable, so the thrown object cannot be examined and nothing is dispatched.
  unreadable.Thrown = {reinterpret_cast<void*>(16), &typeid(EConvertError)};
  HandleFirstChance(unreadable, false);
  EXPECT_TRUE(TakeDispatches().empty());
}

// Not inlined, so each call catches at the same return address and keeps the cache keys equal.
[[gnu::noinline]] bool CatchAtOneSite() { return TypedCatch(); }

// Raises and catches at one site with one stack shape, again and again.
__attribute__((noipa)) void DecideRepeatedly(int times, void (*between)(int pass)) {
  for (int pass = 0; pass < times; ++pass) {
    CatchAtOneSite();
    between(pass);
  }
}

TEST_F(Capture, TheSecondDecisionComesFromTheCacheAndTheEleventhEvictsTheOldest) {
  // After the first decision, a verdict planted under the same keys decides the next raise
  // at that site.
  DecideRepeatedly(2, [](int pass) {
    // Planting only after the first pass lets the second raise meet the planted verdict.
    if (pass > 0) return;
    const std::vector<TCachedVerdict> entries = VerdictCache().Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].Verdict.Handled);
    TCachedVerdict planted = entries[0];
    // The copy keeps the first entry's keys but says unhandled. Storing it adds a second entry,
    // and the single dispatch shows that this newer entry decided the second raise.
    planted.Verdict.Handled = false;
    VerdictCache().Store(planted);
  });
  EXPECT_EQ(TakeDispatches().size(), 1u);
  EXPECT_EQ(VerdictCache().Entries().size(), 2u);

  // Distinct addresses 0x1000 onward fill the cache exactly, so the original handled entry is
  // still at the front.
  for (uintptr_t i = 0; i < TVerdictCache::kCapacity - 2; ++i)
    VerdictCache().Store({&typeid(EConvertError), 0x1000 + i, 0, {}});
  ASSERT_EQ(VerdictCache().Entries().size(), TVerdictCache::kCapacity);
  EXPECT_TRUE(VerdictCache().Entries().front().Verdict.Handled);
  // One store past capacity evicts the front entry. The planted entry moves to the front and the
  // new one lands at the back.
  VerdictCache().Store({&typeid(EConvertError), 0x2000, 0, {}});
  const std::vector<TCachedVerdict> entries = VerdictCache().Entries();
  ASSERT_EQ(entries.size(), TVerdictCache::kCapacity);
  EXPECT_FALSE(entries.front().Verdict.Handled);  // the planted one, now the oldest
  EXPECT_EQ(entries.back().Address, 0x2000u);
}

TEST_F(Capture, ARaiseInsideTheFirstChanceCodeIsIgnored) {
  // The handling procedure runs while the raising thread is inside its first-chance
  // decision; a raise of the raising thread meanwhile (a queued procedure) is not examined.
  ProcessExceptionProc = [](const THandlingRequest& request) {
    // The raise queued to the raising thread happens inside its first-chance decision and is not
    // examined, so only the original raise is dispatched.
    RunInRaisingThread([] { Raise(); });
    return RecordDispatch(request);
  };
  HANDLE thread = CreateThread(nullptr, 0, RunShape, reinterpret_cast<void*>(&NoHandler), 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(TakeDispatches().size(), 1u);
}

TEST_F(Capture, TheLastErrorCodeSurvivesTheDecision) {
  for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED}) {
    DWORD seen = 0;
    try {
      // The code is set just before the raise, so the catch reading it back shows the decision
      // left it unchanged.
      SetLastError(code);
      Raise();
    } catch (const EConvertError&) {
      seen = GetLastError();
    }
    EXPECT_EQ(seen, code);
  }
}

TEST_F(Capture, TheAddressSpaceReserveIsGivenUpWhileHandlingsOverlap) {
  ASSERT_TRUE(IsAddressSpaceReserved());
  // Two overlapping handlings give up the reserve. It returns only when the count drops back to
  // zero, and a surplus EndHandlingRoom leaves it reserved.
  BeginHandlingRoom();
  BeginHandlingRoom();
  EXPECT_FALSE(IsAddressSpaceReserved());
  EndHandlingRoom();
  EXPECT_FALSE(IsAddressSpaceReserved());
  EndHandlingRoom();
  EXPECT_TRUE(IsAddressSpaceReserved());
  EndHandlingRoom();
  EXPECT_TRUE(IsAddressSpaceReserved());
}

}  // namespace

namespace {

std::atomic<int> handlingsRunning = 0;
std::atomic<bool> overlapped = false;

bool SlowRecord(const THandlingRequest& request) {
  // A second handling entering before the first leaves marks an overlap; the sleep widens that
  // window.
  if (++handlingsRunning > 1) overlapped = true;
  Sleep(30);
  --handlingsRunning;
  return RecordDispatch(request);
}

TEST_F(Capture, HandlingsOfSeveralThreadsRunOneAfterTheOther) {
  ProcessExceptionProc = SlowRecord;
  HANDLE threads[3];
  for (HANDLE& thread : threads)
    thread = CreateThread(nullptr, 0, RunShape, reinterpret_cast<void*>(&NoHandler), 0, nullptr);
  WaitForMultipleObjects(3, threads, TRUE, INFINITE);
  for (HANDLE thread : threads) CloseHandle(thread);
  EXPECT_EQ(TakeDispatches().size(), 3u);
  EXPECT_FALSE(overlapped);
}

std::atomic<int> nestedResult = -1;

TEST_F(Capture, AnExceptionReportedWhileTheSameThreadsHandlingRunsIsRefused) {
  // The handling asks the raising thread to report another exception meanwhile.
  ProcessExceptionProc = [](const THandlingRequest& request) {
    RunInRaisingThread([] {
      try {
        throw EMathError("during the handling");
      } catch (const EMathError&) {
        // The same thread's handling is still running, so this nested report is refused and
        // returns 0.
        nestedResult = ExceptionManager(CaughtObject(), 0, TOutputChannel::Automatic, nullptr);
      }
    });
    return RecordDispatch(request);
  };
  HANDLE thread = CreateThread(nullptr, 0, RunShape, reinterpret_cast<void*>(&NoHandler), 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(nestedResult, 0);
  EXPECT_EQ(TakeDispatches().size(), 1u);
}

TEST_F(Capture, ARaisedAgainSafecallExceptionIsReportedOnlyWhenTheOptionsAskForIt) {
  // The message prefix marks a safecall exception raised again. Without the option bit nothing is
  // dispatched and ExceptionManager returns false; with 0x40 set there is one dispatch and it
  // returns true.
  for (uint16_t behaviour : {uint16_t{0}, uint16_t{0x40}}) {
    RunningModuleOptions->SetBehaviourOptions(behaviour);
    try {
      throw Exception("[SafeCall Exception]: the first report");
    } catch (const Exception&) {
      EXPECT_EQ(ExceptionManager(CaughtObject(), 0, TOutputChannel::Automatic, nullptr), behaviour != 0);
    }
    EXPECT_EQ(TakeDispatches().size(), behaviour ? 1u : 0u);
  }
}

}  // namespace

void RunShapeOnThread(TShape shape, bool watchdog = false) {
  DWORD id = 0;
  // Started suspended so the id can be named the watchdog before the thread runs; it is cleared
  // afterwards for later tests.
  HANDLE thread = CreateThread(nullptr, 0, RunShape, reinterpret_cast<void*>(shape), CREATE_SUSPENDED, &id);
  if (watchdog) FreezeWatchdogThreadID = id;
  ResumeThread(thread);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  FreezeWatchdogThreadID = 0;
}

TEST_F(Capture, ExceptionsOfADisabledModuleOrThreadAreLeftAlone) {
  SetExceptionsEnabled(false);
  RunShapeOnThread(NoHandler);
  SetExceptionsEnabled(true);
  EXPECT_TRUE(TakeDispatches().empty());

  SetThreadEnabled(GetCurrentThreadId(), false);
  try {
    throw EMathError("disabled thread");
  } catch (const EMathError&) {
    // For a disabled thread ExceptionManager returns true without dispatching anything.
    EXPECT_TRUE(ExceptionManager(CaughtObject(), 0, TOutputChannel::Automatic, nullptr));
  }
  SetThreadEnabled(GetCurrentThreadId(), true);
  EXPECT_TRUE(TakeDispatches().empty());
  RunShapeOnThread(NoHandler);
  EXPECT_EQ(TakeDispatches().size(), 1u);
}

TEST_F(Capture, TheWatchdogsExceptionIsTheMainThreadsAndAQueuedProcedureIsMarkedRunning) {
  // Static so that the captureless lambdas below can reach them.
  static std::atomic<bool> markedInline = false, markedQueued = false;
  ProcessExceptionProc = [](const THandlingRequest& request) {
    RunInRaisingThread([] { markedQueued = QueuedProcedureRunning(); });
    return RecordDispatch(request);
  };
  RunShapeOnThread(NoHandler, true);
  const std::vector<TDispatch> taken = TakeDispatches();
  ASSERT_EQ(taken.size(), 1u);
  // The watchdog's exception is reported as the main thread's.
  EXPECT_EQ(taken[0].RaisingThread, MainThreadID());
  EXPECT_TRUE(markedQueued);
  // Called outside any handling, the procedure still runs marked as queued, and the mark is gone
  // once it returns.
  RunInRaisingThread([] { markedInline = QueuedProcedureRunning(); });
  EXPECT_TRUE(markedInline);
  EXPECT_FALSE(QueuedProcedureRunning());
}

// Only the module table's own handler takes it.
void RaiseInInitializer() { Raise(); }
// Catches its own raise, so this module contributes no dispatch.
void CatchInInitializer() { CatchAtOneSite(); }

// On a thread of its own, where no handler of the test framework stands above the
// table's; the table's failure then ends the thread.
DWORD WINAPI InitializeTable(void* table) {
  // A failing initializer makes Initialize fail with EModuleError, and that failure ends this
  // thread.
  static_cast<TModuleTable*>(table)->Initialize();
  return 0;
}

std::vector<std::string> ClassesDispatchedByInitializing(TModuleTable& table) {
  HANDLE thread = CreateThread(nullptr, 0, InitializeTable, &table, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  std::vector<std::string> classes;
  for (const TDispatch& dispatch : TakeDispatches()) classes.push_back(dispatch.ClassName);
  return classes;
}

TEST_F(Capture, WhileModulesInitialiseTheTablesOwnHandlerDoesNotCount) {
  // During the loader's phase the Raising module's EConvertError is dispatched even though the
  // table's own handler catches it, followed by the table's EModuleError.
  ProgramModules().Add("Catching", CatchInInitializer, nullptr);
  ProgramModules().Add("Raising", RaiseInInitializer, nullptr);
  EXPECT_EQ(ClassesDispatchedByInitializing(ProgramModules()),
            (std::vector<std::string>{"EConvertError", "EModuleError"}));
  // Outside the loader's phases the same raise counts as handled by the table.
  TModuleTable other;
  other.Add("Raising", RaiseInInitializer, nullptr);
  // Outside that phase the same raise counts as handled by the table, leaving only EModuleError.
  EXPECT_EQ(ClassesDispatchedByInitializing(other), std::vector<std::string>{"EModuleError"});
}
