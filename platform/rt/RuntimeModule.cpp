#include "rt/RuntimeModule.h"

#include "rt/ExceptProc.h"
#include "rt/OsExceptions.h"

void InitializeRuntime() {
  InstallTerminateHandler();
  InstallFaultConversion();
}

void FinalizeRuntime() {
  RemoveFaultConversion();
  RemoveTerminateHandler();
}
