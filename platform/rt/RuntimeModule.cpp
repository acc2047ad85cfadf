#include "rt/RuntimeModule.h"

#include "rt/ExceptProc.h"
#include "rt/OsExceptions.h"
#include "rt/ProcessEnding.h"

void InitializeRuntime() {
  InstallTerminateHandler();
  InstallFaultConversion();
}

void FinalizeRuntime() {
  // The program ends: the handlers stay until the process is gone. A static object's
  // destructor or a thread still running may yet fault or raise; the run-time's own
  // exception procedure then reports it and ends the process.
  if (ProcessEnding()) return;
  RemoveFaultConversion();
  RemoveTerminateHandler();
}
