/*
 * Sets a process-wide unhandled-exception filter that reports error faults through the component's
 * handling and then ends the thread, passing everything else to the filter it replaced. Install
 * saves the replaced filter and sets the flag; Remove restores that filter and clears both, so a
 * repeated install or remove does nothing.
 */
#include "capture/UnhandledFaultFilter.h"

#include <windows.h>

#include <exception>

#include "capture/ComponentUse.h"
#include "capture/Dispatcher.h"
#include "capture/ForwardingMode.h"
#include "capture/HandlingSwitches.h"
#include "capture/ReplacedFunctions.h"
#include "capture/ThreadExceptionState.h"
#include "capture/ThreadHandles.h"
#include "rt/ExceptProc.h"
#include "rt/OsExceptions.h"

namespace {

LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
bool installed = false;

// Errors only: warnings and notices (a debugger's thread name, for one) are not faults.
bool IsError(DWORD code) { return (code >> 30) == 3; }

bool ComponentAtWork() {
  const TThreadExceptionState& state = ThreadExceptionState();
  return state.InDispatch || state.InProcessing || state.FirstChanceGuard;
}

[[noreturn]] void ReportAndEnd(const EXCEPTION_RECORD& record, const CONTEXT& context) {
  {
    const std::exception_ptr converted = ExceptObjProc(record, context);
    TExceptionNotice notice;
    notice.Context = &context;
    notice.Record = &record;
    notice.Frame = context.Esp;
    notice.StackTop = StackBase();
    HandleException(ThrownObjectOf(converted), reinterpret_cast<uintptr_t>(record.ExceptionAddress), false, notice,
                    TOutcomeKind::None, ComponentModuleHandle(), TOutputChannel::Automatic);
  }
  EndUnhandled();
}

LONG WINAPI ReportUnhandledFault(EXCEPTION_POINTERS* pointers) {
  if (ComponentServesCallingThread() && IsError(pointers->ExceptionRecord->ExceptionCode) && !ComponentAtWork() &&
      HandlingEnabledForCurrentThread())
    ReportAndEnd(*pointers->ExceptionRecord, *pointers->ContextRecord);
  // Reached only for codes that are not reported, since ReportAndEnd does not come back.
  return previousFilter ? previousFilter(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void InstallUnhandledFaultFilter() {
  if (installed || ForwardingMode) return;
  previousFilter = SetUnhandledExceptionFilter(ReportUnhandledFault);
  installed = true;
}

void RemoveUnhandledFaultFilter() {
  if (!installed) return;
  SetUnhandledExceptionFilter(previousFilter);
  previousFilter = nullptr;
  installed = false;
}
