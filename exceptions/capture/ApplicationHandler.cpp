/*
 * Reports exceptions that reach the application object through the dispatcher before they are
 * shown. ReportCaughtException replaces the OnException event, and ShowExceptionHook is spliced
 * over ShowException itself. The thread-local applicationHandlerRunning flag stops the splice from
 * reporting again while the event's own display runs. A false answer from ExceptionManager means
 * the component dealt with the exception, and then nothing more is shown.
 */
#include "capture/ApplicationHandler.h"

#include <cstring>
#include <typeinfo>

#include "capture/CodeHooking.h"
#include "capture/Dispatcher.h"
#include "capture/ThreadExceptionState.h"
#include "rt/RaiseHook.h"
#include "ui/Application.h"

namespace {

TApplication::TExceptionEvent previousHandler;
thread_local bool applicationHandlerRunning = false;

using TShowException = void(__attribute__((thiscall)) *)(TApplication*, const Exception&);
TShowException showExceptionTrampoline = nullptr;

// The exception the calling thread is handling, with the address of its first raise on
// this thread (the application object raises it again to look at it).
void ReportCaughtException(TComponent* sender, const Exception& e) {
  const TThrownObject caught = CaughtObject();
  uintptr_t address = RaiseAddressOf(caught.Object);
  // When no raise address was recorded, the runtime's exception address is used instead.
  if (!address) address = ExceptAddr();
  if (!applicationHandlerRunning && !QueuedProcedureRunning() &&
      !ExceptionManager(caught, address, TOutputChannel::ApplicationHandler, GetModuleHandleA(nullptr)))
    return;
  applicationHandlerRunning = true;
  // The flag is cleared on both the normal and the exceptional way out, so a display that raises
  // does not leave this thread's later exceptions unreported.
  try {
    if (previousHandler)
      previousHandler(sender, e);
    else
      Application->ShowException(e);
  } catch (...) {
    applicationHandlerRunning = false;
    throw;
  }
  applicationHandlerRunning = false;
}

void __attribute__((thiscall)) ShowExceptionHook(TApplication* self, const Exception& e) {
  if (!applicationHandlerRunning && !QueuedProcedureRunning()) {
    // dynamic_cast to const void* gives the address of the whole exception object, whatever the
    // static type of e is.
    const TThrownObject shown{const_cast<void*>(dynamic_cast<const void*>(&e)), &typeid(e)};
    if (!ExceptionManager(shown, ExceptAddr(), TOutputChannel::ApplicationHandler, GetModuleHandleA(nullptr))) return;
  }
  showExceptionTrampoline(self, e);
}

// A non-virtual member's pointer holds the routine's address in its first word.
void* ShowExceptionRoutine() {
  void (TApplication::*method)(const Exception&) = &TApplication::ShowException;
  void* routine;
  std::memcpy(&routine, &method, sizeof routine);
  return routine;
}

}  // namespace

void InstallApplicationHandler() {
  previousHandler = Application->OnException;
  Application->OnException = ReportCaughtException;
  showExceptionTrampoline = reinterpret_cast<TShowException>(HookProcedure(
      ShowExceptionRoutine(), reinterpret_cast<void*>(&ShowExceptionHook), "TApplication.ShowException"));
}

void RemoveApplicationHandler() {
  UnhookProcedure(ShowExceptionRoutine());
  showExceptionTrampoline = nullptr;
  Application->OnException = previousHandler;
  previousHandler = nullptr;
}
