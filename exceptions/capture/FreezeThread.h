#pragma once
#include "capture/Dispatcher.h"
#include "rt/Exception.h"

// What the watchdog reports for a main window that stopped answering.
QUILLORY_EXCEPTION_CLASS(EFrozenApplication, Exception)

// The freeze watchdog: pings the process's main window and, once it has stayed silent for
// the running options' FreezeTimeout seconds, reports an EFrozenApplication with the main
// thread's context, as if the main thread had raised it.
class TFreezeThread : public TThread, public TComponentThread {
 protected:
  void Execute() override;

 private:
  HWND WaitForMainWindow();
  // Pings until the window has stayed silent for the limit; false when asked to end first.
  bool StaysSilent(HWND window);
  // False when the main thread could not be held where the handling can run beside it.
  bool ReportFrozenMainThread();
};

// Starts the watchdog when the running options switch it on and none runs (never in the
// development environment, nor in a library that takes the program's options).
void StartFreezeThread();
// Stops a running watchdog and waits for it to end; in a library, a watchdog that does not
// end at once is killed.
void StopFreezeThread();
bool FreezeThreadRunning();
