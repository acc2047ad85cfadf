#include "capture/ComponentState.h"

std::atomic<bool> ComponentActive = false;
TVeltrixThreadsList* ThreadsRegistry = nullptr;
TVeltrixModuleOptions* RunningModuleOptions = nullptr;
