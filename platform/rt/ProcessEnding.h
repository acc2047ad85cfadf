#pragma once

// The program's end. Halt marks it before it finalises the modules, and the C run-time's
// exit (main returned, or the program called exit: every program's link wraps it) before
// it runs anything. Once exit has begun, the C run-time holds its exit lock while it runs
// the static objects' destructors and the atexit procedures, and a thread that registers
// one (a function-local static with a destructor used for the first time) waits for that
// lock until the process is gone. Nothing at the end waits for other threads' raises.
void BeginHalt();
void BeginExit();
bool ProcessEnding();  // Halt or exit has begun
bool ExitRunning();    // exit has begun
// The calling thread is the one that began the end (Halt's or exit's caller).
bool IsEndingThread();

// Called by exit once it is marked, before the destructors run: work that other threads
// do with what the destructors free ends first (the component's). Replaceable; the
// default does nothing. It must not wait without a bound.
using TExitBeginHook = void (*)();
extern TExitBeginHook ExitBeginHook;
