#include "capture/ComponentState.h"

#include "rt/ModuleTable.h"

std::atomic<bool> ComponentActive = false;
TVeltrixThreadsList* ThreadsRegistry = nullptr;
TVeltrixModuleOptions* RunningModuleOptions = nullptr;
std::atomic<DWORD> FreezeWatchdogThreadID = 0;

std::unique_ptr<TVeltrixStackList> CurrentCallStack;
TCallStackBuilder EarlyCallStackBuilder = nullptr;

bool InLoaderPhase() { return ProgramModules().IsInitializing() || ProgramModules().IsFinalizing(); }
