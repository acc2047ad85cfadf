#include "capture/ApplicationHandler.h"

#include "capture/Dispatcher.h"
#include "capture/ThreadExceptionState.h"
#include "rt/RaiseHook.h"
#include "ui/Application.h"

namespace {

TApplication::TExceptionEvent previousHandler;
thread_local bool applicationHandlerRunning = false;

// The exception the calling thread is handling, with the address of its first raise on
// this thread (the application object raises it again to look at it).
void ReportCaughtException(TComponent* sender, const Exception& e) {
  const TThrownObject caught = CaughtObject();
  const TThreadExceptionState& state = ThreadExceptionState();
  const uintptr_t address = state.LastRaisedObject == caught.Object ? state.LastRaiseAddress : ExceptAddr();
  if (!applicationHandlerRunning &&
      !ExceptionManager(caught, address, TOutputChannel::ApplicationHandler, GetModuleHandleA(nullptr)))
    return;
  applicationHandlerRunning = true;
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

}  // namespace

void InstallApplicationHandler() {
  previousHandler = Application->OnException;
  Application->OnException = ReportCaughtException;
}

void RemoveApplicationHandler() {
  Application->OnException = previousHandler;
  previousHandler = nullptr;
}
