#pragma once
#include <windows.h>

#include <cstdint>

struct TVeltrixThreadRecord;

// The entries every module built with the component exports for the libraries that run
// in forwarding mode (ForwardingMode.h): what they pass becomes this module's own record
// of the raise, the fault or the thread, and their exceptions are reported here.
extern "C" {
// The dispatcher's entry for another module: the object by its address, the output
// channel, the module it belongs to. True: the caller's own handling still runs.
__declspec(dllexport) uint8_t ExceptionManager(void* object, uintptr_t address, uint8_t channel, HMODULE module);
using TExportedExceptionManager = uint8_t (*)(void* object, uintptr_t address, uint8_t channel, HMODULE module);

// A raise of the calling thread: notes its context, its object and its stack as the
// replaced raise does, without the first-chance decision.
__declspec(dllexport) void Veltrix_CallGeneralRaise(DWORD code, DWORD flags, DWORD count, uintptr_t raiseStackPointer,
                                                    const ULONG_PTR* arguments);
// The same for a library that numbers its raises: a raise under the number the library
// gave an earlier raise of the object is a rethrow of it, and keeps that raise's registers
// and stack; any other is a new raise, wherever the heap placed its object.
__declspec(dllexport) void Veltrix_CallNumberedRaise(DWORD code, DWORD flags, DWORD count, uintptr_t raiseStackPointer,
                                                     const ULONG_PTR* arguments, HMODULE library, uint32_t raiseNumber);
// A fault of the calling thread turned into an object by the library: notes its context
// and its address.
__declspec(dllexport) void Veltrix_CallExceptObject(const EXCEPTION_RECORD* record, const CONTEXT* context,
                                                    uint8_t firstChance);
// A thread the library created, resumed, or that ends.
__declspec(dllexport) void Veltrix_CallCreateThread(const TVeltrixThreadRecord* record);
__declspec(dllexport) void Veltrix_CallResumeThread(HANDLE thread, const TVeltrixThreadRecord* record);
__declspec(dllexport) void Veltrix_CallExitThread();
}
