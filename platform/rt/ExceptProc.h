#pragma once
#include <cstdint>

#include "rt/ThrownObject.h"

// The exception procedure: called for an exception that no handler takes, on the raising
// thread, inside the raise, with every frame still on the stack (the run-time's
// std::terminate handler calls it). The address is the raise address (0 when unknown).
// After it returns the thread ends as EndUnhandled says; a replacement may also end the
// thread or the program itself.
using TExceptProc = void (*)(const TThrownObject& thrown, uintptr_t address);
extern TExceptProc ExceptProc;

// The plain report: "Exception <class> at <address>: <message>" ("Abnormal program
// termination" when std::terminate was called without an exception) written to the
// standard error in a console program, shown in a message box titled "Error" otherwise.
void DefaultExceptProc(const TThrownObject& thrown, uintptr_t address);

// How an unhandled exception ends: in a thread_local object's destructor, that destructor
// ends and the thread's end goes on; in the main thread, or in the thread that ends the
// process (Halt's or exit's caller), the program halts with exit code 1 (the program's
// modules are finalised); in a notification of the loader (a library's DllMain, a TLS
// callback), the loader takes the exception and goes on; in any other thread only that
// thread ends, with exit code 1. The run-time's std::terminate handler calls the exception
// procedure first, unless the raise was reported already (MarkLastRaiseReported); while
// the program ends, an exception it reports itself in another thread ends the process at
// once, exit code 1.
[[noreturn]] void EndUnhandled();
bool EndsTheProgram();

// Makes the run-time's handler the std::terminate handler; the previous one is given back
// by RemoveTerminateHandler (but for the process's end, see FinalizeRuntime).
void InstallTerminateHandler();
void RemoveTerminateHandler();

// The program's main executable runs in the console subsystem.
bool IsConsoleProgram();

// The id of the program's main thread (the thread that ran the static constructors).
uint32_t MainThreadID();
