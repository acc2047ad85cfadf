#include "capture/ThreadExceptionState.h"

#include <atomic>

namespace {

std::atomic<uint32_t> lastRaiseNumber = 0;

}  // namespace

TThreadExceptionState& ThreadExceptionState() {
  thread_local TThreadExceptionState state;
  return state;
}

void StartRaise(const void* object, uintptr_t address) {
  TThreadExceptionState& state = ThreadExceptionState();
  state.LastRaisedObject = object;
  state.LastRaiseAddress = address;
  state.RaiseNumber = ++lastRaiseNumber;
}

uint32_t RaiseNumberOf(const void* object) {
  const TThreadExceptionState& state = ThreadExceptionState();
  return object && object == state.LastRaisedObject ? state.RaiseNumber : 0;
}

void EndRaise(const void* object) {
  TThreadExceptionState& state = ThreadExceptionState();
  if (!object || object != state.LastRaisedObject) return;
  state.LastRaisedObject = nullptr;
  state.LastRaiseAddress = 0;
  state.RaiseNumber = 0;
}
