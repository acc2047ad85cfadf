#include "rt/RaiseHook.h"

#include <cxxabi.h>
#include <unwind.h>

#include <array>
#include <exception>

#include "rt/CxaException.h"

// Every raise passes here: the program is linked with --wrap for the unwinder's two raise
// entries (see the quillory_raise_hook link target), so the C++ library's own calls to
// them (from __cxa_throw, __cxa_rethrow and std::rethrow_exception) come to the wrappers
// below first. The exception header is complete at that point.

TRaiseHook RaiseHook = [](const TRaiseInfo&) {};

namespace {

struct TRecentRaise {
  const void* Object;
  uintptr_t Address;
};

struct TThreadRaiseState {
  TRaiseInfo Last;
  bool FaultPending = false;
  TPendingFault Pending{};
  std::array<TRecentRaise, 8> Recent{};
  size_t NextRecent = 0;
};

TThreadRaiseState& ThreadState() {
  thread_local TThreadRaiseState state;
  return state;
}

// The C++ library routines that hand an exception to the unwinder; the frame that
// called one of them is the raising code.
bool IsRaisingRoutine(uintptr_t start) {
  return start == reinterpret_cast<uintptr_t>(&__cxxabiv1::__cxa_throw) ||
         start == reinterpret_cast<uintptr_t>(&__cxxabiv1::__cxa_rethrow) ||
         start == reinterpret_cast<uintptr_t>(static_cast<void (*)(std::exception_ptr)>(&std::rethrow_exception));
}

struct TFrameSearch {
  bool RaisingRoutineSeen = false;
  CONTEXT* Context;
  bool Found = false;
};

_Unwind_Reason_Code VisitFrame(_Unwind_Context* frame, void* argument) {
  TFrameSearch& search = *static_cast<TFrameSearch*>(argument);
  if (!search.RaisingRoutineSeen) {
    search.RaisingRoutineSeen = IsRaisingRoutine(_Unwind_GetRegionStart(frame));
    return _URC_NO_REASON;
  }
  // The unwinder calls back before it computes the frame's own CFA, so the CFA here is
  // still the raising routine's: the stack pointer just before the raising call.
  // DWARF register numbers of i386: 3 ebx, 5 ebp, 6 esi, 7 edi.
  CONTEXT& context = *search.Context;
  context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
  context.Eip = _Unwind_GetIP(frame);
  context.Esp = _Unwind_GetCFA(frame);
  context.Ebx = _Unwind_GetGR(frame, 3);
  context.Ebp = _Unwind_GetGR(frame, 5);
  context.Esi = _Unwind_GetGR(frame, 6);
  context.Edi = _Unwind_GetGR(frame, 7);
  search.Found = true;
  return _URC_END_OF_STACK;
}

void Remember(TThreadRaiseState& state, const TRaiseInfo& raise) {
  state.Recent[state.NextRecent] = {raise.Thrown.Object, raise.Address};
  state.NextRecent = (state.NextRecent + 1) % state.Recent.size();
}

__attribute__((noinline)) void NotifyRaise(_Unwind_Exception* header, bool rethrow) {
  DWORD lastError = GetLastError();
  TThreadRaiseState& state = ThreadState();
  TRaiseInfo& raise = state.Last;
  raise = TRaiseInfo{};
  raise.Header = header;
  raise.Thrown = ThrownObjectOf(header);
  raise.Rethrow = rethrow || (IsCppException(header) && IsDependentException(header));
  if (state.FaultPending) {
    state.FaultPending = false;
    raise.IsFault = true;
    raise.FaultRecord = state.Pending.Record;
    raise.Context = state.Pending.Context;
    raise.Address = reinterpret_cast<uintptr_t>(state.Pending.Record.ExceptionAddress);
  } else {
    TFrameSearch search{.Context = &raise.Context};
    _Unwind_Backtrace(VisitFrame, &search);
    raise.Address = search.Found ? raise.Context.Eip : 0;
    raise.AddressIsReturnAddress = search.Found;
  }
  Remember(state, raise);
  RaiseHook(raise);
  SetLastError(lastError);
}

}  // namespace

const TRaiseInfo& LastRaise() { return ThreadState().Last; }

void MarkLastRaiseReported() { ThreadState().Last.Reported = true; }

uintptr_t ExceptAddr() {
  const void* object = CaughtObject().Object;
  if (!object) return 0;
  const TThreadRaiseState& state = ThreadState();
  for (size_t i = 1; i <= state.Recent.size(); ++i) {
    const TRecentRaise& recent = state.Recent[(state.NextRecent + state.Recent.size() - i) % state.Recent.size()];
    if (recent.Object == object) return recent.Address;
  }
  return 0;
}

void SetPendingFault(const EXCEPTION_RECORD& record, const CONTEXT& context) {
  TThreadRaiseState& state = ThreadState();
  state.Pending.Record = record;
  state.Pending.Context = context;
  state.FaultPending = true;
}

const TPendingFault& PendingFault() { return ThreadState().Pending; }

extern "C" {
_Unwind_Reason_Code __real__Unwind_RaiseException(_Unwind_Exception* header);
_Unwind_Reason_Code __real__Unwind_Resume_or_Rethrow(_Unwind_Exception* header);

_Unwind_Reason_Code __wrap__Unwind_RaiseException(_Unwind_Exception* header) {
  NotifyRaise(header, false);
  return __real__Unwind_RaiseException(header);
}

_Unwind_Reason_Code __wrap__Unwind_Resume_or_Rethrow(_Unwind_Exception* header) {
  NotifyRaise(header, true);
  return __real__Unwind_Resume_or_Rethrow(header);
}
}
