#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "capture/HandlerSearch.h"
#include "rt/RaiseHook.h"

// What the first-chance decision needs of one raise.
struct TFirstChanceRaise {
  TThrownObject Thrown;
  uintptr_t Address = 0;
  bool AddressIsReturnAddress = false;
  _Unwind_Exception* Header = nullptr;  // null once the exception is no longer in flight
  uintptr_t StackPointer = 0;           // the raising code's
  uintptr_t FramePointer = 0;
};

TFirstChanceRaise FirstChanceRaiseOf(const TRaiseInfo& raise);

// Looks at an exception the moment it is raised, on the raising thread: unless a handler
// of the program will take it, hands it to the dispatcher. Preserves the thread's
// last-error code; a raise while the thread is already inside this routine is ignored.
void HandleFirstChance(const TFirstChanceRaise& raise, bool osException);

// Whether a handler of the program takes the exception; outcome tells why not when the
// first handler is one that hides exceptions. Answered from the verdict cache when the
// same class was raised at the same address with the same stack shape.
bool IsExceptionHandled(const TFirstChanceRaise& raise, bool forceHandled, TOutcomeKind& outcome);

// A digest of the raising stack's shape: the stack pointer and the return addresses of
// the frame-pointer chain above it (within the thread's stack).
uint32_t FirstFrameKey(uintptr_t stackPointer, uintptr_t framePointer);

// The raising thread's stack as the last first-chance decision copied it (at most
// 102400 bytes from the raising code's stack pointer up to the stack's top).
struct TStackCopy {
  DWORD ThreadID = 0;
  uint32_t RaiseNumber = 0;  // the raise it was copied for (see StartRaise)
  uintptr_t ExceptionAddress = 0;  // minus 5 when it was a return address
  uintptr_t Source = 0;
  std::vector<uint8_t> Bytes;
};
TStackCopy LastStackCopy();
// The copy made for the raise of that number (RaiseNumberOf): the last one, or the one
// it covered; empty when neither is.
TStackCopy StackCopyOf(uint32_t raiseNumber);
// Copies the calling thread's stack for its raise (a rethrow of the object being handled
// keeps the copy of its first raise). The copy of a raise that this one covers on the
// thread (raised inside its catch block) is kept aside until the next such raise.
void KeepRaisingStack(const TFirstChanceRaise& raise);
// Nobody holds the stack copy's lock (not waited for here).
bool StackCopyLockFree();

struct TExceptionNotice;
// When the copy was made for the calling thread's raise of that number (RaiseNumberOf),
// makes it the stack the notice's call stack is built from; false otherwise.
bool UseStackCopy(const TStackCopy& copy, uint32_t raiseNumber, TExceptionNotice& notice);
