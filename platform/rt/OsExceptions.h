#pragma once
#include <windows.h>

#include <exception>

// Processor faults in the program's own code become C++ exceptions of the standard
// classes (StandardErrors.h), so that destructors run and ordinary catch blocks take
// them. A vectored handler, installed first, takes the faults listed by
// IsConvertedFault when the faulting instruction lies in the program's own module (a
// library's own, for a library linked with this run-time) and has unwind data; it saves the record and the context for the thread (LastRaise()
// shows them with the raise) and resumes the thread in a routine that raises the
// converted object as if the faulting instruction had called it. Faults anywhere else
// (system libraries, code without unwind data) and every other exception code go on to
// the system's own handling.
//
// A stack overflow (EStackOverflow) uses up the stack's guard page: code that catches it
// and goes on calls _resetstkoflw() once the stack has unwound, or the next overflow of
// that thread ends the process. The compiler counts accesses to a function's own stack
// frame as never faulting, so the function in which the overflow happens may skip its
// own clean-up; the frames outside it run theirs.

// Turns an operating-system exception into the object to raise. Replaceable.
using TExceptObjectProc = std::exception_ptr (*)(const EXCEPTION_RECORD& record, const CONTEXT& context);
extern TExceptObjectProc ExceptObjProc;

// The standard classes and messages, e.g. EAccessViolation "Access violation at address
// 00401234. Read of address 00000000", EDivByZero "Division by zero".
std::exception_ptr DefaultExceptObject(const EXCEPTION_RECORD& record, const CONTEXT& context);

bool IsConvertedFault(DWORD code);

void InstallFaultConversion();
void RemoveFaultConversion();
