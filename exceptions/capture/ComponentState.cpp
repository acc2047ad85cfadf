/*
 * Defines the capture core's process-wide state, which starts off, null or 0 until start-up sets
 * it.
 */
#include "capture/ComponentState.h"

#include "rt/ModuleTable.h"
#include "rt/RemadeAfterExit.h"

std::atomic<bool> ComponentActive = false;
TVeltrixThreadsList* ThreadsRegistry = nullptr;
TVeltrixModuleOptions* RunningModuleOptions = nullptr;
std::atomic<DWORD> FreezeWatchdogThreadID = 0;

std::unique_ptr<TVeltrixStackList> CurrentCallStack;
const TRemadeAfterExit currentCallStackRemade(CurrentCallStack);
TCallStackBuilder EarlyCallStackBuilder = nullptr;

// Asks the module table whether it is running on the calling thread.
bool InLoaderPhase() { return ProgramModules().RunsOnCallingThread(); }
