#pragma once
#include <windows.h>

#include <array>
#include <cstdint>

// A library's own number of a raise it forwarded (HostEntries.h); none for this module's
// raises.
struct TForeignRaise {
  HMODULE Module = nullptr;
  uint32_t Number = 0;
  bool operator==(const TForeignRaise&) const = default;
};

// One raise a thread has in flight or is handling: its object, where it was first raised
// and its number, unique in the process. Once a later raise of the thread covers it, it
// also holds the registers and the walk's start the thread had noted for it.
struct TRaiseRecord {
  const void* Object = nullptr;
  uintptr_t Address = 0;
  uint32_t Number = 0;
  TForeignRaise Foreign;
  CONTEXT Context{};
  uintptr_t SavedFrame = 0;
};

constexpr size_t kRaiseRecordsKept = 8;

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
  // The thread's raises, innermost last, as the C++ run-time keeps the exceptions its
  // catch blocks handle: a raise inside a catch block covers the one being handled, and
  // gives it back its registers when its own handling ends. The oldest gives way when
  // more are kept. A rethrow of a kept object keeps its record; every other raise starts
  // afresh, also when the heap placed its object where a freed one lay.
  std::array<TRaiseRecord, kRaiseRecordsKept> Raises{};
  size_t RaiseCount = 0;
  // The system's record of the last fault turned into an object on this thread, and
  // that object (the access violation's message names the operation and the module).
  EXCEPTION_RECORD FaultRecord{};
  const void* FaultObject = nullptr;
};

constexpr DWORD kFilledContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS;

TThreadExceptionState& ThreadExceptionState();

// Makes the object the calling thread's innermost raise, under a new number; a record
// of the same object left from before goes (the object is new).
void StartRaise(const void* object, uintptr_t address, TForeignRaise foreign = {});
// A rethrow: when the object (raised by the same library, for a forwarded raise) is one
// of the calling thread's raises, it becomes the innermost again with the registers noted
// for it; false otherwise.
bool ResumeRaise(const void* object, TForeignRaise foreign = {});
// The number of the calling thread's raise of the object, and where it was first raised;
// 0 when the object is none of the thread's raises.
uint32_t RaiseNumberOf(const void* object);
uintptr_t RaiseAddressOf(const void* object);
// The raise of that number is one of the calling thread's.
bool ThreadHasRaise(uint32_t number);
// The calling thread's handling of the object has ended: the object, soon freed, and
// the raises after it (none of them is still in flight) are no longer the thread's; the
// raise it covered gets its registers back.
void EndRaise(const void* object);
