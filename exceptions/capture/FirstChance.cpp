/*
 * Copies the raising thread's stack at each first-chance raise and decides, on that thread,
 * whether a handler of the program will take the exception or it goes to the dispatcher.
 * KeepRaisingStack fills one of two fixed slots in stackCopies under its lock; LastStackCopy,
 * StackCopyOf and UseStackCopy later read those slots back so a report can build its call stack
 * from the frames as they were. HandleFirstChance runs first KeepRaisingStack, then
 * IsExceptionHandled, which reuses cached verdicts keyed by FirstFrameKey.
 */
#include "capture/FirstChance.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "capture/ComponentState.h"
#include "capture/CurrentException.h"
#include "capture/Dispatcher.h"
#include "capture/ForwardingMode.h"
#include "capture/HandlingSwitches.h"
#include "capture/ObjectValidity.h"
#include "capture/PermanentLock.h"
#include "capture/ThreadExceptionState.h"
#include "capture/ThreadHandles.h"
#include "capture/VeltrixThreadsList.h"
#include "capture/VerdictCache.h"

namespace {

constexpr size_t kStackCopyLimit = 102400;
constexpr int kMaxKeyFrames = 256;

// A copy of a raising stack, in a buffer allocated once.
struct TKeptStack {
  DWORD ThreadID = 0;
  uint32_t RaiseNumber = 0;
  uintptr_t ExceptionAddress = 0;
  uintptr_t Source = 0;
  size_t Size = 0;
  std::array<uint8_t, kStackCopyLimit> Buffer;

  TStackCopy Copy() const {
    return {ThreadID, RaiseNumber, ExceptionAddress, Source, std::vector<uint8_t>(Buffer.begin(), Buffer.begin() + Size)};
  }
};

// The last raise's copy, and the one it covered: the copy of the exception whose catch
// block raised again stays for that exception's `throw;` or report.
struct TStackCopies {
  TPermanentLock Lock;
  std::array<TKeptStack, 2> Kept;
  size_t Last = 0;

  TKeptStack& LastCopy() { return Kept[Last]; }
  TKeptStack& Covered() { return Kept[1 - Last]; }
  void Swap() { Last = 1 - Last; }
};
TStackCopies stackCopies;

}  // namespace

__attribute__((noinline)) void KeepRaisingStack(const TFirstChanceRaise& raise) {
  const TThreadExceptionState& state = ThreadExceptionState();
  const uint32_t raiseNumber = RaiseNumberOf(raise.Thrown.Object);
  const uintptr_t top = StackBase();
  uintptr_t source = state.Context.ContextFlags ? state.Context.Esp : raise.StackPointer;
  // A stack pointer outside this thread's stack range would make the copy read foreign memory, so
  // this routine's own frame serves as the start instead.
  if (source < StackLimit() || source >= top) source = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) + 8;
  std::lock_guard<TPermanentLock> guard(stackCopies.Lock);
  // The object raised again by the thread that handles it keeps the stack of its first
  // raise: the frames that raised it are gone by then.
  if (raiseNumber && stackCopies.LastCopy().RaiseNumber == raiseNumber && stackCopies.LastCopy().Size) return;
  if (raiseNumber && stackCopies.Covered().RaiseNumber == raiseNumber && stackCopies.Covered().Size) {
    stackCopies.Swap();
    return;
  }
  const DWORD thread = GetCurrentThreadId();
  // The last copy belongs to a raise of this thread that is still being handled, so it moves to
  // the covered slot and the new copy takes the other one. Example: raise 1 fills slot 0; raise 2
  // from its catch block goes to slot 1; a later `throw;` of raise 1 finds it covered and swaps
  // back.
  if (stackCopies.LastCopy().ThreadID == thread && ThreadHasRaise(stackCopies.LastCopy().RaiseNumber))
    stackCopies.Swap();
  TKeptStack& copy = stackCopies.LastCopy();
  copy.ThreadID = thread;
  copy.RaiseNumber = raiseNumber;
  // A zero address stays zero instead of wrapping below it.
  copy.ExceptionAddress = raise.AddressIsReturnAddress && raise.Address ? raise.Address - 5 : raise.Address;
  copy.Source = source;
  // Everything between a stack pointer of this thread and the stack's top is committed.
  copy.Size = std::min<size_t>(top - source, kStackCopyLimit);
  std::memcpy(copy.Buffer.data(), reinterpret_cast<const void*>(source), copy.Size);
}

namespace {

// Exactly one thread at a time examines its exception; a fault while reading re-enters
// on the same thread, hence the atomic exchange.
class TFirstChanceGuard {
 public:
  // Only the caller that finds the flag at 0 enters; a nested raise sees 1 and leaves without
  // touching the flag.
  explicit TFirstChanceGuard(uint8_t& guard) : guard_(guard), entered_(__atomic_exchange_n(&guard, 1, __ATOMIC_ACQ_REL) == 0) {}
  ~TFirstChanceGuard() {
    if (entered_) __atomic_store_n(&guard_, 0, __ATOMIC_RELEASE);
  }
  bool Entered() const { return entered_; }

 private:
  uint8_t& guard_;
  bool entered_;
};

// Declared first in HandleFirstChance, so the thread's last-error code is restored on every return
// path, after all other cleanup.
class TLastErrorKeeper {
 public:
  TLastErrorKeeper() : error_(GetLastError()) {}
  ~TLastErrorKeeper() { SetLastError(error_); }

 private:
  DWORD error_;
};

}  // namespace

TFirstChanceRaise FirstChanceRaiseOf(const TRaiseInfo& raise) {
  return {raise.Thrown, raise.Address, raise.AddressIsReturnAddress, raise.Header, raise.Context.Esp, raise.Context.Ebp};
}

uint32_t FirstFrameKey(uintptr_t stackPointer, uintptr_t framePointer) {
  uint32_t key = 2166136261u;
  const auto mix = [&key](uintptr_t value) {
    // Each value is mixed one byte at a time, lowest byte first, four bytes per value.
    for (int i = 0; i < 4; ++i, value >>= 8) key = (key ^ (value & 0xFF)) * 16777619u;
  };
  mix(stackPointer);
  const uintptr_t top = StackBase();
  const uintptr_t bottom = std::max(stackPointer, StackLimit());
  uintptr_t frame = framePointer;
  // Stops after 256 frames, at a frame outside the thread's stack, a misaligned one, or a link
  // that does not move up the stack, so a broken or cyclic chain cannot loop.
  for (int i = 0; i < kMaxKeyFrames && frame >= bottom && frame + 8 <= top && frame % 4 == 0; ++i) {
    const auto* link = reinterpret_cast<const uintptr_t*>(frame);
    mix(link[1]);
    if (link[0] <= frame) break;
    frame = link[0];
  }
  return key;
}

bool IsExceptionHandled(const TFirstChanceRaise& raise, bool forceHandled, TOutcomeKind& outcome) {
  const uint32_t firstFrame = FirstFrameKey(raise.StackPointer, raise.FramePointer);
  THandlerSearch verdict;
  if (std::optional<THandlerSearch> cached = VerdictCache().Find(raise.Thrown.Type, raise.Address, firstFrame)) {
    verdict = *cached;
  } else {
    verdict = SearchHandlers(raise.Header, raise.StackPointer);
    // Only a search made while the exception is in flight is cached.
    if (raise.Header) VerdictCache().Store({raise.Thrown.Type, raise.Address, firstFrame, verdict});
  }
  outcome = verdict.Outcome;
  bool handled = verdict.Handled;
  // During the loader phase a single handler does not count as taking the exception.
  if (InLoaderPhase() && verdict.HandlerCount == 1) handled = false;
  return handled || forceHandled;
}

void HandleFirstChance(const TFirstChanceRaise& raise, bool osException) {
  TLastErrorKeeper lastError;
  TThreadExceptionState& state = ThreadExceptionState();
  TFirstChanceGuard guard(state.FirstChanceGuard);
  if (!guard.Entered()) return;
  // An operating-system exception does not replace an exception already recorded with an address.
  if (!osException || !CurrentException().LastAddress)
    SetCurrentException(raise.Thrown, raise.Address, raise.AddressIsReturnAddress);
  if (!HandlingEnabledForCurrentThread()) return;
  // An exception the unwinder has in flight needs no memory queries to be trusted.
  if (!(raise.Header ? IsReportableThrow(raise.Thrown) : IsReportableObject(raise.Thrown))) return;
  KeepRaisingStack(raise);
  if (ThreadsRegistry) ThreadsRegistry->SetThreadFlag(GetCurrentThreadId(), false);
  TOutcomeKind outcome;
  // HandleFirstChance passes osException as forceHandled, so an operating-system exception never
  // reaches HandleException from here, though its outcome is still found.
  if (IsExceptionHandled(raise, osException, outcome)) return;
  // Keeps the first saved frame when one is already set.
  if (!state.SavedFrame) state.SavedFrame = state.RaiseStackPointer;
  HandleException(raise.Thrown, raise.Address, raise.AddressIsReturnAddress, {}, outcome, ComponentModuleHandle(),
                  TOutputChannel::Automatic);
}

bool UseStackCopy(const TStackCopy& copy, uint32_t raiseNumber, TExceptionNotice& notice) {
  if (copy.ThreadID != GetCurrentThreadId() || copy.Bytes.empty() || !raiseNumber || copy.RaiseNumber != raiseNumber)
    return false;
  // Frame points into copy.Bytes, so the copy must outlive every use of the notice; FrameSource
  // keeps the original address the bytes came from.
  notice.Frame = reinterpret_cast<uintptr_t>(copy.Bytes.data());
  notice.FrameSource = copy.Source;
  // StackTop is the copy's last byte: 4096 bytes at 0x500000 give 0x500FFF.
  notice.StackTop = notice.Frame + copy.Bytes.size() - 1;
  return true;
}

bool StackCopyLockFree() {
  // The lock is released again when guard leaves scope; the answer may be stale at once.
  std::unique_lock<TPermanentLock> guard(stackCopies.Lock, std::try_to_lock);
  return guard.owns_lock();
}

TStackCopy LastStackCopy() {
  std::lock_guard<TPermanentLock> guard(stackCopies.Lock);
  return stackCopies.LastCopy().Copy();
}

TStackCopy StackCopyOf(uint32_t raiseNumber) {
  std::lock_guard<TPermanentLock> guard(stackCopies.Lock);
  for (const TKeptStack& kept : stackCopies.Kept)
    if (raiseNumber && kept.RaiseNumber == raiseNumber) return kept.Copy();
  return {};
}
