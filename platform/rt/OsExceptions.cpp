#include "rt/OsExceptions.h"

#include <cstdio>

#include "rt/RaiseHook.h"
#include "rt/StandardErrors.h"
#include "rt/UnwindTables.h"

extern "C" {
// Entered in place of the faulting instruction with EAX holding the fake return address.
void RaiseFaultStub();
void RaiseFloatFaultStub();
[[noreturn]] void RaisePendingFault();
}

// Pushes the fake return address, so that the faulting function appears to have called
// RaisePendingFault from the faulting instruction, then goes there. (The vectored handler
// itself writes nothing to the thread's stack: the system's exception frames lie just
// below the faulting stack pointer until the thread resumes.) After a float fault
// the x87 exception flags are cleared first, or the next floating-point instruction
// would fault again.
asm(".text\n"
    ".globl _RaiseFloatFaultStub\n"
    "_RaiseFloatFaultStub:\n"
    "  fnclex\n"
    ".globl _RaiseFaultStub\n"
    "_RaiseFaultStub:\n"
    "  pushl %eax\n"
    "  jmp _RaisePendingFault\n");

TExceptObjectProc ExceptObjProc = DefaultExceptObject;

namespace {

PVOID vectoredHandler;

std::string Text(const char* format, uintptr_t a, uintptr_t b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(a), static_cast<unsigned>(b));
  return text;
}

std::string AccessViolationText(const EXCEPTION_RECORD& record) {
  uintptr_t address = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
  if (record.NumberParameters < 2) return Text("Access violation at address %08X", address);
  const char* access = record.ExceptionInformation[0] == 1   ? "Write of"
                       : record.ExceptionInformation[0] == 8 ? "Execution of"
                                                             : "Read of";
  std::string text = Text("Access violation at address %08X. ", address);
  return text + access + Text(" address %08X", record.ExceptionInformation[1]);
}

// The module this run-time is linked into (a library's own, in a library): only its code
// has the unwind tables this run-time's unwinder reads.
bool InProgramModule(uintptr_t address) {
  HMODULE own = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<const char*>(&InProgramModule), &own);
  auto* image = reinterpret_cast<const BYTE*>(own);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  uintptr_t base = reinterpret_cast<uintptr_t>(image);
  return address >= base && address - base < nt->OptionalHeader.SizeOfImage;
}

// The instruction that faulted: INTO reports the address after it.
uintptr_t FaultingInstruction(const EXCEPTION_RECORD& record) {
  uintptr_t address = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
  return record.ExceptionCode == EXCEPTION_INT_OVERFLOW ? address - 1 : address;
}

bool IsFloatFault(DWORD code) { return code >= EXCEPTION_FLT_DENORMAL_OPERAND && code <= EXCEPTION_FLT_UNDERFLOW; }

// The instruction from which the exception is raised. Normally the faulting one (for INTO
// the context points after it). The x87 unit reports an error only at the next
// floating-point instruction, where the thread stops, while the record names the
// instruction that caused it; the compiler's unwind tables assume that one raised, so it
// is used when it lies in the same function (instructions between the two have run,
// whose effects the clean-up code cannot know about).
uintptr_t RaisingInstruction(const EXCEPTION_RECORD& record, const CONTEXT& context) {
  if (record.ExceptionCode == EXCEPTION_INT_OVERFLOW) return context.Eip - 1;
  if (IsFloatFault(record.ExceptionCode)) {
    uintptr_t reported = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
    uintptr_t function = FunctionStartOf(reported);
    if (function && function == FunctionStartOf(context.Eip)) return reported;
  }
  return context.Eip;
}

LONG CALLBACK ConvertFault(EXCEPTION_POINTERS* pointers) {
  EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  CONTEXT& context = *pointers->ContextRecord;
  if (!IsConvertedFault(record.ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  uintptr_t raising = RaisingInstruction(record, context);
  if (!InProgramModule(raising)) return EXCEPTION_CONTINUE_SEARCH;
  EXCEPTION_RECORD fault = record;
  fault.ExceptionAddress = reinterpret_cast<void*>(FaultingInstruction(record));
  if (!FunctionStartOf(raising)) return EXCEPTION_CONTINUE_SEARCH;
  SetPendingFault(fault, context);
  context.Eax = raising + 1;
  context.Eip = reinterpret_cast<DWORD>(IsFloatFault(record.ExceptionCode) ? &RaiseFloatFaultStub : &RaiseFaultStub);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

extern "C" void RaisePendingFault() {
  const TPendingFault& fault = PendingFault();
  std::exception_ptr object = ExceptObjProc(fault.Record, fault.Context);
  std::rethrow_exception(object ? object : DefaultExceptObject(fault.Record, fault.Context));
}

bool IsConvertedFault(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
      return true;
    default:
      return false;
  }
}

std::exception_ptr DefaultExceptObject(const EXCEPTION_RECORD& record, const CONTEXT&) {
  const DWORD code = record.ExceptionCode;
  const uintptr_t address = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return std::make_exception_ptr(EAccessViolation(AccessViolationText(record), code, address));
    case EXCEPTION_STACK_OVERFLOW:
      return std::make_exception_ptr(EStackOverflow("Stack overflow", code, address));
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return std::make_exception_ptr(EDivByZero("Division by zero", code, address));
    case EXCEPTION_INT_OVERFLOW:
      return std::make_exception_ptr(EIntOverflow("Integer overflow", code, address));
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
      return std::make_exception_ptr(ERangeError("Range check error", code, address));
    case EXCEPTION_PRIV_INSTRUCTION:
      return std::make_exception_ptr(EPrivilege("Privileged instruction", code, address));
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
      return std::make_exception_ptr(EZeroDivide("Floating point division by zero", code, address));
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
      return std::make_exception_ptr(EInvalidOp("Invalid floating point operation", code, address));
    case EXCEPTION_FLT_OVERFLOW:
      return std::make_exception_ptr(EOverflow("Floating point overflow", code, address));
    case EXCEPTION_FLT_UNDERFLOW:
      return std::make_exception_ptr(EUnderflow("Floating point underflow", code, address));
    case EXCEPTION_FLT_INEXACT_RESULT:
      return std::make_exception_ptr(EMathError("Floating point inexact result", code, address));
    default:
      return std::make_exception_ptr(
          EExternalException(Text("External exception %08X", code), code, address));
  }
}

void InstallFaultConversion() {
  if (!vectoredHandler) vectoredHandler = AddVectoredExceptionHandler(1, ConvertFault);
}

void RemoveFaultConversion() {
  if (vectoredHandler) RemoveVectoredExceptionHandler(vectoredHandler);
  vectoredHandler = nullptr;
}
