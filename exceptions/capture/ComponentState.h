#pragma once
#include <atomic>

class TVeltrixThreadsList;
class TVeltrixModuleOptions;

// Process-wide state of the capture core, set by the component's start-up and shut-down.

// The component's switch: when off, every replaced routine passes calls straight through.
extern std::atomic<bool> ComponentActive;

// The thread registry (null before start-up and after shut-down).
extern TVeltrixThreadsList* ThreadsRegistry;

// The options of the module the component runs in (null: nothing is handled).
extern TVeltrixModuleOptions* RunningModuleOptions;
