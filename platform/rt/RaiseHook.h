#pragma once
#include <windows.h>

#include <cstdint>

#include "rt/ThrownObject.h"

struct _Unwind_Exception;

// One raise of a C++ exception, as the raise hook sees it before the unwinder runs.
struct TRaiseInfo {
  // The exception in flight, as the unwinder will hand it to each frame's personality
  // routine (a search for the handler that will take it starts from here).
  _Unwind_Exception* Header = nullptr;
  TThrownObject Thrown;
  // Where it was raised: for a throw, `throw;` or std::rethrow_exception, the return
  // address into the code that raised it (AddressIsReturnAddress); for a processor fault
  // turned into an exception, the address of the faulting instruction.
  uintptr_t Address = 0;
  bool AddressIsReturnAddress = false;
  bool Rethrow = false;  // `throw;` or std::rethrow_exception: the object was raised before
  bool IsFault = false;  // FaultRecord holds the operating system's record
  EXCEPTION_RECORD FaultRecord{};
  // The raising code's registers: Ebx, Esi, Edi, Ebp, Esp and Eip (Esp as it was just
  // before the raising call); for a fault the whole faulting context.
  CONTEXT Context{};
  // Reported already when it was raised (MarkLastRaiseReported): when no handler takes
  // it, the run-time does not call the exception procedure for it again.
  bool Reported = false;
};

// Called on the raising thread for every C++ raise (throw, `throw;`, rethrow_exception,
// throws inside the C++ library, faults turned into exceptions) before the unwinder
// looks for a handler. The default does nothing. It must not let an exception escape.
using TRaiseHook = void (*)(const TRaiseInfo& raise);
extern TRaiseHook RaiseHook;

// The last raise seen on the calling thread (empty before the first one).
const TRaiseInfo& LastRaise();
// The calling thread's last raise has been reported by whoever watches the raises.
void MarkLastRaiseReported();

// The raise address of the exception being handled on the calling thread, 0 when it is
// not known (no exception, or more raises since than the thread remembers).
uintptr_t ExceptAddr();

// Used by the fault conversion: the next raise on this thread is that fault.
struct TPendingFault {
  EXCEPTION_RECORD Record;
  CONTEXT Context;
};
void SetPendingFault(const EXCEPTION_RECORD& record, const CONTEXT& context);
const TPendingFault& PendingFault();
