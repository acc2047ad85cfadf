#pragma once
#include <cstdint>

#include "capture/VeltrixExceptionRecord.h"

// A string list handed to another module: its operations run in the module that owns
// it, so every string it keeps was allocated there.
struct TVeltrixStrings {
  void* List;
  int (*Count)(void* list);
  const char* (*Get)(void* list, int index, int* length);
  void (*Clear)(void* list);
  void (*Add)(void* list, const char* text, int length);
};

// The receivers every module built with the component exports, so that the module that
// handles an exception raised in this one can ask this module's handlers. Each makes the
// given record this module's current one for the call and runs this module's handler
// records and global handler; flags and lists come back to the caller.
extern "C" {
using TReceiveNotify = void (*)(const TVeltrixExceptionRecord* record, uint8_t* flag);
using TReceiveCode = void (*)(const TVeltrixExceptionRecord* record, int32_t code, uint8_t* flag);
using TReceiveStrings = void (*)(const TVeltrixExceptionRecord* record, const TVeltrixStrings* lines);
using TReceivePasswordEx = void (*)(const TVeltrixExceptionRecord* record, uint8_t* buffer, int32_t size);
using TReceivePassword = void (*)(uint8_t* buffer, int32_t size);

__declspec(dllexport) void Veltrix_ExceptionNotifyEvent(const TVeltrixExceptionRecord* record, uint8_t* handle);
__declspec(dllexport) void Veltrix_HandledExceptionNotifyEvent(const TVeltrixExceptionRecord* record, uint8_t* handle);
__declspec(dllexport) void Veltrix_ExceptionActionNotifyEvent(const TVeltrixExceptionRecord* record, int32_t action,
                                                              uint8_t* continueStep);
__declspec(dllexport) void Veltrix_ExceptionErrorNotifyEvent(const TVeltrixExceptionRecord* record, int32_t code,
                                                             uint8_t* retry);
__declspec(dllexport) void Veltrix_PasswordRequestEventEx(const TVeltrixExceptionRecord* record, uint8_t* buffer,
                                                          int32_t size);
__declspec(dllexport) void Veltrix_PasswordRequestEvent(uint8_t* buffer, int32_t size);
__declspec(dllexport) void Veltrix_CustomDataRequestEventEx(const TVeltrixExceptionRecord* record,
                                                            const TVeltrixStrings* lines);
__declspec(dllexport) void Veltrix_AttachedFilesRequestEvent(const TVeltrixExceptionRecord* record,
                                                             const TVeltrixStrings* lines);
__declspec(dllexport) void Veltrix_CustomWebFieldsRequestEvent(const TVeltrixExceptionRecord* record,
                                                               const TVeltrixStrings* lines);
__declspec(dllexport) void Veltrix_CustomButtonClickEvent(const TVeltrixExceptionRecord* record, uint8_t* close);
}
