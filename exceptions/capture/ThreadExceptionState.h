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
  // The thread's last raise: its object, where it was first raised and its number, unique
  // in the process. A rethrow of the object being handled keeps them; every other raise
  // starts afresh, also when the heap placed its object where a freed one lay.
  const void* LastRaisedObject = nullptr;
  uintptr_t LastRaiseAddress = 0;
  uint32_t RaiseNumber = 0;
  // The system's record of the last fault turned into an object on this thread, and
  // that object (the access violation's message names the operation and the module).
  EXCEPTION_RECORD FaultRecord{};
  const void* FaultObject = nullptr;
};

constexpr DWORD kFilledContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS;

TThreadExceptionState& ThreadExceptionState();

// Makes the object the calling thread's last raise, under a new number.
void StartRaise(const void* object, uintptr_t address);
// The number of the calling thread's raise of the object; 0 when the object is not the
// thread's last raise.
uint32_t RaiseNumberOf(const void* object);
// The calling thread's handling of the object has ended: the object, soon freed, is no
// longer its last raise.
void EndRaise(const void* object);
