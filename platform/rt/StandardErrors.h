#pragma once
#include <cstdint>

#include "rt/Exception.h"

// The error classes raised by the run-time layer and the class library.

// Silent exception: ends an operation without any message.
QUILLORY_EXCEPTION_CLASS(EAbort, Exception)
QUILLORY_EXCEPTION_CLASS(EConvertError, Exception)
QUILLORY_EXCEPTION_CLASS(EInvalidOperation, Exception)
QUILLORY_EXCEPTION_CLASS(EInvalidCast, Exception)
QUILLORY_EXCEPTION_CLASS(EAssertionFailed, Exception)
QUILLORY_EXCEPTION_CLASS(EInvalidGraphic, Exception)
QUILLORY_EXCEPTION_CLASS(EInvalidGraphicOperation, Exception)
QUILLORY_EXCEPTION_CLASS(EStringListError, Exception)
QUILLORY_EXCEPTION_CLASS(EThread, Exception)

QUILLORY_EXCEPTION_CLASS(EHeapException, Exception)
QUILLORY_EXCEPTION_CLASS(EOutOfMemory, EHeapException)
QUILLORY_EXCEPTION_CLASS(EInvalidPointer, EHeapException)
QUILLORY_EXCEPTION_CLASS(EOutOfResources, EOutOfMemory)

QUILLORY_EXCEPTION_CLASS(EStreamError, Exception)
QUILLORY_EXCEPTION_CLASS(EReadError, EStreamError)
QUILLORY_EXCEPTION_CLASS(EWriteError, EStreamError)
QUILLORY_EXCEPTION_CLASS(EFOpenError, EStreamError)
QUILLORY_EXCEPTION_CLASS(EFCreateError, EStreamError)

// An error reported by an operating-system call, with the system's error code.
class EOSError : public Exception {
 public:
  EOSError(std::string message, uint32_t errorCode) : Exception(std::move(message)), ErrorCode(errorCode) {}
  uint32_t ErrorCode;
  QUILLORY_CLASS_INFO(EOSError, Exception)
};

// A processor or operating-system exception turned into an object: its code and the
// address of the faulting instruction (0 for errors the layer raises itself).
class EExternal : public Exception {
 public:
  explicit EExternal(std::string message = {}, uint32_t code = 0, uintptr_t address = 0)
      : Exception(std::move(message)), ExceptionCode(code), ExceptionAddress(address) {}
  uint32_t ExceptionCode;
  uintptr_t ExceptionAddress;
  QUILLORY_CLASS_INFO(EExternal, Exception)
};

QUILLORY_EXCEPTION_CLASS(EExternalException, EExternal)
QUILLORY_EXCEPTION_CLASS(EAccessViolation, EExternal)
QUILLORY_EXCEPTION_CLASS(EStackOverflow, EExternal)
QUILLORY_EXCEPTION_CLASS(EPrivilege, EExternal)
QUILLORY_EXCEPTION_CLASS(EControlC, EExternal)
QUILLORY_EXCEPTION_CLASS(EIntError, EExternal)
QUILLORY_EXCEPTION_CLASS(EDivByZero, EIntError)
QUILLORY_EXCEPTION_CLASS(ERangeError, EIntError)
QUILLORY_EXCEPTION_CLASS(EIntOverflow, EIntError)
QUILLORY_EXCEPTION_CLASS(EMathError, EExternal)
QUILLORY_EXCEPTION_CLASS(EInvalidOp, EMathError)
QUILLORY_EXCEPTION_CLASS(EZeroDivide, EMathError)
QUILLORY_EXCEPTION_CLASS(EOverflow, EMathError)
QUILLORY_EXCEPTION_CLASS(EUnderflow, EMathError)
