/*
 * Keeps a per-thread stack of at most eight raise records, innermost last, numbered from one
 * counter that all threads share. StartRaise saves the thread's current registers and walk start
 * into the record it covers before it pushes the new one. ResumeRaise and EndRaise copy them back
 * when they pop records, so the thread's Context always belongs to its innermost raise.
 */
#include "capture/ThreadExceptionState.h"

#include <algorithm>
#include <atomic>

namespace {

// Pre-incremented, so the first number is 1 and 0 can mean "no raise".
std::atomic<uint32_t> lastRaiseNumber = 0;

// The index of the object's record, innermost first; RaiseCount when there is none.
size_t IndexOfRaise(const TThreadExceptionState& state, const void* object) {
  // A null object never matches and yields RaiseCount.
  for (size_t i = state.RaiseCount; object && i-- > 0;)
    if (state.Raises[i].Object == object) return i;
  return state.RaiseCount;
}

// Drops the records after the given one; it becomes the innermost again, with the
// registers the thread had noted for it when the first of them covered it.
void UncoverRaise(TThreadExceptionState& state, size_t index) {
  // When the index is already the innermost record, nothing is covering it, and the thread's
  // current registers are kept.
  if (index + 1 >= state.RaiseCount) return;
  state.RaiseCount = index + 1;
  state.Context = state.Raises[index].Context;
  state.SavedFrame = state.Raises[index].SavedFrame;
}

void DropRaise(TThreadExceptionState& state, size_t index) {
  // Shifts the later records down by one slot, keeping their order.
  std::copy(state.Raises.begin() + index + 1, state.Raises.begin() + state.RaiseCount, state.Raises.begin() + index);
  --state.RaiseCount;
}

}  // namespace

TThreadExceptionState& ThreadExceptionState() {
  thread_local TThreadExceptionState state;
  return state;
}

void StartRaise(const void* object, uintptr_t address, TForeignRaise foreign) {
  TThreadExceptionState& state = ThreadExceptionState();
  if (state.RaiseCount) {
    TRaiseRecord& covered = state.Raises[state.RaiseCount - 1];
    covered.Context = state.Context;
    covered.SavedFrame = state.SavedFrame;
  }
  // The search runs again after each drop because the records shift.
  for (size_t i = IndexOfRaise(state, object); i < state.RaiseCount; i = IndexOfRaise(state, object))
    DropRaise(state, i);
  // When all eight slots are in use, the oldest goes: the other seven move down and the new record
  // lands in slot 7.
  if (state.RaiseCount == state.Raises.size()) DropRaise(state, 0);
  state.Raises[state.RaiseCount++] = {object, address, ++lastRaiseNumber, foreign, {}, 0};
}

bool ResumeRaise(const void* object, TForeignRaise foreign) {
  TThreadExceptionState& state = ThreadExceptionState();
  const size_t index = IndexOfRaise(state, object);
  // The same object address forwarded by a different library, or under another number, is not a
  // rethrow.
  if (index == state.RaiseCount || !(state.Raises[index].Foreign == foreign)) return false;
  UncoverRaise(state, index);
  return true;
}

uint32_t RaiseNumberOf(const void* object) {
  const TThreadExceptionState& state = ThreadExceptionState();
  const size_t index = IndexOfRaise(state, object);
  return index < state.RaiseCount ? state.Raises[index].Number : 0;
}

uintptr_t RaiseAddressOf(const void* object) {
  const TThreadExceptionState& state = ThreadExceptionState();
  const size_t index = IndexOfRaise(state, object);
  return index < state.RaiseCount ? state.Raises[index].Address : 0;
}

bool ThreadHasRaise(uint32_t number) {
  const TThreadExceptionState& state = ThreadExceptionState();
  return number && std::any_of(state.Raises.begin(), state.Raises.begin() + state.RaiseCount,
                               [number](const TRaiseRecord& raise) { return raise.Number == number; });
}

void EndRaise(const void* object) {
  TThreadExceptionState& state = ThreadExceptionState();
  const size_t index = IndexOfRaise(state, object);
  if (index == state.RaiseCount) return;
  // With records A, B and C, ending B (index 1) gives A back its registers, and the count becomes
  // 1. Ending A leaves no records.
  if (index > 0) UncoverRaise(state, index - 1);
  state.RaiseCount = index;
}
