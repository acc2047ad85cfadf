#pragma once
#include <windows.h>

#include <cstdint>
#include <exception>

#include "rt/EndCatchHook.h"
#include "rt/RaiseHook.h"

// The component's stand-ins for the run-time's raise hook, exception procedure and fault
// conversion, and for six system functions reached through import tables. Each does its
// own work only while the component is active and otherwise passes the call through.

void CaptureRaiseHook(const TRaiseInfo& raise);
// The object an exception pointer of the fault conversion holds.
TThrownObject ThrownObjectOf(const std::exception_ptr& object);
// What the raise hook and the fault conversion note for the calling thread: where its
// exception's call stack starts, and its registers.
void NoteRaise(const TThrownObject& thrown, uintptr_t address, bool addressIsReturnAddress, const CONTEXT& context);
void NoteFault(const EXCEPTION_RECORD& record, const CONTEXT& context);
// At the end of a catch block that handled an exception: reports it, once per thread
// until the thread's next raise, when the options ask for handled exceptions; the object
// is then no longer the thread's last raise.
void DoneExceptHook(const TThrownObject& caught);
void ExceptProcHook(const TThrownObject& thrown, uintptr_t address);
std::exception_ptr ExceptObjectHook(const EXCEPTION_RECORD& record, const CONTEXT& context);

// Sees what the program writes to its standard output while the component is active,
// before it is written (the web host keeps a CGI program's last page); null: nobody.
using TStandardOutputObserver = void (*)(const void* buffer, DWORD count);
extern TStandardOutputObserver StandardOutputObserver;

void WINAPI RaiseExceptionEntry(DWORD code, DWORD flags, DWORD count, const ULONG_PTR* arguments);
void WINAPI RtlUnwindEntry(void* targetFrame, void* targetAddress, EXCEPTION_RECORD* record, void* returnValue);
BOOL WINAPI WriteFileHook(HANDLE file, const void* buffer, DWORD count, DWORD* written, OVERLAPPED* overlapped);
HANDLE WINAPI CreateThreadHook(SECURITY_ATTRIBUTES* attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                               void* parameter, DWORD flags, DWORD* threadID);
DWORD WINAPI ResumeThreadHook(HANDLE thread);
[[noreturn]] void WINAPI ExitThreadHook(DWORD exitCode);

// Puts every replacement in place: the run-time's hooks, then the import entries of the
// program and of the C run-time library for RaiseException, RtlUnwind, WriteFile,
// CreateThread, ResumeThread and ExitThread (each on its own: a module that does not
// import one still gets the others), then the filter of unhandled faults. Creates the
// thread registry with the calling thread in it, has exit wait for the component's work in
// other threads, and switches the component on. RemoveCapture switches it off (waiting for
// that work) and undoes all of it.
void InstallCapture();
void RemoveCapture();

// The thread registry with the calling (main) thread's record, as InstallCapture makes
// it; a report after shut-down makes it afresh.
void CreateThreadsRegistry();
void FreeThreadsRegistry();
