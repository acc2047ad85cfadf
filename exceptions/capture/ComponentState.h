#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "capture/VeltrixStackList.h"

class TVeltrixThreadsList;
class TVeltrixModuleOptions;

// Process-wide state of the capture core, set by the component's start-up and shut-down.

// The component's switch: when off, every replaced routine passes calls straight through.
// Turned by SwitchComponentOn and SwitchComponentOff (ComponentUse.h).
extern std::atomic<bool> ComponentActive;

// The thread registry (null before start-up and after shut-down).
extern TVeltrixThreadsList* ThreadsRegistry;

// The options of the module the component runs in (null: nothing is handled).
extern TVeltrixModuleOptions* RunningModuleOptions;

// The freeze watchdog's thread id while one runs (0 otherwise): what it reports is the
// main thread's exception.
extern std::atomic<DWORD> FreezeWatchdogThreadID;

// The calling thread runs the program's module initialisers or finalisers. The module
// table runs each inside a handler of its own, so an exception of that thread whose only
// handler is that one is not one the program handles; another thread's is.
bool InLoaderPhase();

// The call stack of the exception being handled. A fault in the main thread has its
// call stack built at once, while the frames are still on the stack; the handling uses
// that list rather than building another one.
extern std::unique_ptr<TVeltrixStackList> CurrentCallStack;

// Builds a thread's call stack from the exception address and the stack words from
// `frame` to `stackTop`. Supplied by the layer that resolves addresses (null until then).
using TCallStackBuilder = std::unique_ptr<TVeltrixStackList> (*)(uint32_t address, uint32_t frame, uint32_t stackTop,
                                                                 uint32_t threadID);
extern TCallStackBuilder EarlyCallStackBuilder;
