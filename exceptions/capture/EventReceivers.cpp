#include "capture/EventReceivers.h"

#include <windows.h>

#include <algorithm>
#include <exception>

#include "capture/ForwardingMode.h"
#include "capture/ObjectValidity.h"
#include "capture/VeltrixEvents.h"
#include "io/StringList.h"
#include "rt/OsExceptions.h"
#include "rt/RemadeAfterExit.h"
#include "rt/StandardErrors.h"

namespace {

bool LiesInThisModule(const void* address) {
  HMODULE module = nullptr;
  return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const char*>(address), &module) &&
         module == ComponentModuleHandle();
}

// An operating-system exception turned into an object of this module, while receivers
// of this exception run.
struct TConvertedObject {
  void* Foreign = nullptr;
  std::exception_ptr Converted;
};
TConvertedObject converted;
const TRemadeAfterExit convertedRemade(converted);

// The exception object as this module can use it: its own class's objects as they are;
// an operating-system exception of another module as this module's object made from
// its code and address (made once per exception); anything else as none.
void* ObjectForThisModule(void* object) {
  const TThrownObject thrown = ThrownObjectAt(object);
  if (!IsValidObject(thrown)) return nullptr;
  if (LiesInThisModule(thrown.Type)) return object;
  if (converted.Foreign == object && converted.Converted) return *reinterpret_cast<void**>(&converted.Converted);
  if (!InheritsFromClassName(thrown, "EExternal")) return nullptr;
  const auto* external = static_cast<const EExternal*>(thrown.AsException());
  EXCEPTION_RECORD record{};
  record.ExceptionCode = external->ExceptionCode;
  record.ExceptionAddress = reinterpret_cast<void*>(external->ExceptionAddress);
  converted = {object, DefaultExceptObject(record, CONTEXT{})};
  // The C++ library's exception_ptr holds the thrown object.
  return *reinterpret_cast<void**>(&converted.Converted);
}

// For the length of a receiver's call, the caller's record is this module's current
// one, with the exception object as this module can use it.
class TReceivedRecord {
 public:
  explicit TReceivedRecord(const TVeltrixExceptionRecord* record)
      : saved_(CurrentExceptionRecord()), outermost_(converted.Foreign == nullptr) {
    if (!record) return;
    TVeltrixExceptionRecord copy = *record;
    copy.ExceptionObject = ObjectForThisModule(record->ExceptionObject);
    CurrentExceptionRecord() = copy;
  }
  ~TReceivedRecord() {
    CurrentExceptionRecord() = saved_;
    if (outermost_) converted = {};
  }
  TReceivedRecord(const TReceivedRecord&) = delete;
  TReceivedRecord& operator=(const TReceivedRecord&) = delete;

 private:
  TVeltrixExceptionRecord saved_;
  bool outermost_;
};

void RunFlagged(const TVeltrixExceptionRecord* record, uint8_t* flag, void (*run)(bool& flag)) {
  TReceivedRecord current(record);
  bool value = flag && *flag;
  run(value);
  if (flag) *flag = value;
}

// The caller's lines become this module's list; the handlers' result goes back to the
// caller's list, through the caller's own operations.
void RunOnLines(const TVeltrixExceptionRecord* record, const TVeltrixStrings* lines, TStringList& own, void (*run)()) {
  TReceivedRecord current(record);
  own.Clear();
  if (!lines) return run();
  for (int i = 0, count = lines->Count(lines->List); i < count; ++i) {
    int length = 0;
    const char* text = lines->Get(lines->List, i, &length);
    own.Add(std::string(text, static_cast<size_t>(length)));
  }
  run();
  lines->Clear(lines->List);
  for (int i = 0; i < own.Count(); ++i)
    lines->Add(lines->List, own[i].data(), static_cast<int>(own[i].size()));
}

void RunPassword(const TVeltrixExceptionRecord* record, uint8_t* buffer, int32_t size) {
  TReceivedRecord current(record);
  if (!buffer || size <= 0) return RunPasswordRequestHandlers();
  CurrentPassword().assign(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
  RunPasswordRequestHandlers();
  const size_t length = std::min<size_t>({CurrentPassword().size(), static_cast<size_t>(size), 255});
  buffer[0] = static_cast<uint8_t>(length);
  std::copy_n(CurrentPassword().begin(), length, buffer + 1);
}

}  // namespace

void Veltrix_ExceptionNotifyEvent(const TVeltrixExceptionRecord* record, uint8_t* handle) {
  RunFlagged(record, handle, [](bool& flag) { RunExceptionNotifyHandlers(false, flag); });
}

void Veltrix_HandledExceptionNotifyEvent(const TVeltrixExceptionRecord* record, uint8_t* handle) {
  RunFlagged(record, handle, [](bool& flag) { RunExceptionNotifyHandlers(true, flag); });
}

void Veltrix_ExceptionActionNotifyEvent(const TVeltrixExceptionRecord* record, int32_t action, uint8_t* continueStep) {
  TReceivedRecord current(record);
  bool value = continueStep && *continueStep;
  RunActionNotifyHandlers(action, value);
  if (continueStep) *continueStep = value;
}

void Veltrix_ExceptionErrorNotifyEvent(const TVeltrixExceptionRecord* record, int32_t code, uint8_t* retry) {
  TReceivedRecord current(record);
  bool value = retry && *retry;
  RunErrorNotifyHandlers(static_cast<TVeltrixLogErrorCode>(code), value);
  if (retry) *retry = value;
}

void Veltrix_PasswordRequestEventEx(const TVeltrixExceptionRecord* record, uint8_t* buffer, int32_t size) {
  RunPassword(record, buffer, size);
}

void Veltrix_PasswordRequestEvent(uint8_t* buffer, int32_t size) { RunPassword(nullptr, buffer, size); }

void Veltrix_CustomDataRequestEventEx(const TVeltrixExceptionRecord* record, const TVeltrixStrings* lines) {
  RunOnLines(record, lines, CustomDataList(), RunCustomDataRequestHandlers);
}

void Veltrix_AttachedFilesRequestEvent(const TVeltrixExceptionRecord* record, const TVeltrixStrings* lines) {
  RunOnLines(record, lines, AttachedFilesList(), RunAttachedFilesRequestHandlers);
}

void Veltrix_CustomWebFieldsRequestEvent(const TVeltrixExceptionRecord* record, const TVeltrixStrings* lines) {
  RunOnLines(record, lines, CustomWebFieldsList(), RunCustomWebFieldsRequestHandlers);
}

void Veltrix_CustomButtonClickEvent(const TVeltrixExceptionRecord* record, uint8_t* close) {
  RunFlagged(record, close, RunCustomButtonClickHandlers);
}
