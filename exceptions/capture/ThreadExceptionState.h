#pragma once
#include <windows.h>

#include <cstdint>

// What the component keeps per thread about the exception it raises. Thread-local
// storage of this tool chain is allocated on a thread's first use and may change the
// thread's last-error code then: callers that must preserve it save it first.
struct TThreadExceptionState {
  uintptr_t SavedFrame = 0;         // where a call-stack walk of the exception starts
  uintptr_t RaiseStackPointer = 0;  // the raising code's stack pointer
  CONTEXT Context{};                // ContextFlags is kFilledContextFlags when filled
  bool InDispatch = false;          // this thread's exception is being dispatched
  bool InProcessing = false;        // this thread runs the handling procedure
  uint8_t FirstChanceGuard = 0;     // this thread is inside the first-chance decision
  // The object of the thread's last raise and where it was first raised (raising the same
  // object again keeps that address).
  const void* LastRaisedObject = nullptr;
  uintptr_t LastRaiseAddress = 0;
  // The system's record of the last fault turned into an object on this thread, and
  // that object (the access violation's message names the operation and the module).
  EXCEPTION_RECORD FaultRecord{};
  const void* FaultObject = nullptr;
};

constexpr DWORD kFilledContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS;

TThreadExceptionState& ThreadExceptionState();
