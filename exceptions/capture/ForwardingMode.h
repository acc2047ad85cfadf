#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "rt/RaiseHook.h"

struct TVeltrixThreadRecord;

// Forwarding mode: this module is a library of a program that carries the component
// itself. The library's component then tells the program's component about its raises,
// faults and threads, and hands its exceptions to the program's component to report,
// through the entries the program exports (found by name; a missing one skips the step).
extern std::atomic<bool> ForwardingMode;

// Language exceptions cross as the operating system's kind: this code, flags 1, and seven
// arguments (raise address, object, then the raising code's Ebx, Esi, Edi, Ebp, Esp).
constexpr DWORD kLanguageExceptionCode = 0x0EEDFADE;

// A raise under this module's number for it (RaiseNumberOf): a rethrow keeps the number
// of the raise it repeats, so the program's component tells them apart as it does its own.
void ForwardRaise(const TRaiseInfo& raise, uint32_t raiseNumber);
void ForwardFault(const EXCEPTION_RECORD& record, const CONTEXT& context);
void ForwardThreadCreated(const TVeltrixThreadRecord& record);
void ForwardThreadResumed(HANDLE thread, const TVeltrixThreadRecord& record);
void ForwardThreadExit();

// The program's component reports the exception; false when the program does not
// export its entry. `result` is the program's answer (true: the caller's own handling
// still runs).
bool ForwardException(void* object, uintptr_t address, uint8_t channel, HMODULE module, bool& result);

// The module the component runs in (a library's own handle, not the program's).
HMODULE ComponentModuleHandle();
