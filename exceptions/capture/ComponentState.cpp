#include "capture/ComponentState.h"

std::atomic<bool> ComponentActive = false;
TVeltrixThreadsList* ThreadsRegistry = nullptr;
TVeltrixModuleOptions* RunningModuleOptions = nullptr;
std::unique_ptr<TVeltrixStackList> CurrentCallStack;
TCallStackBuilder EarlyCallStackBuilder = nullptr;
