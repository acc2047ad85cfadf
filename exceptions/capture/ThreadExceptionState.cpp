#include "capture/ThreadExceptionState.h"

TThreadExceptionState& ThreadExceptionState() {
  thread_local TThreadExceptionState state;
  return state;
}
