/*
 * Raises the component's handling events: each Raise function first asks the exported receiver of
 * the module the exception came from, then this module's handler records and its global handler
 * through RunHandlers. On the receiver path a flag crosses as a byte and a string list as a table
 * of callbacks, and the flag is read back after the call. Action and error events make the given
 * record current only while this module's handlers run, restoring the earlier one afterwards. The
 * lists and the password are file-level objects, each paired with a TRemadeAfterExit object.
 */
#include "capture/VeltrixEvents.h"

#include <windows.h>


#include "capture/EventReceivers.h"
#include "capture/ForwardingMode.h"
#include "capture/VeltrixLogList.h"
#include "io/StringList.h"
#include "rt/RemadeAfterExit.h"

namespace {

TVeltrixExceptionRecord currentRecord;
TStringList customData, attachedFiles, webFields;
const TRemadeAfterExit customDataRemade(customData), attachedFilesRemade(attachedFiles), webFieldsRemade(webFields);
std::string currentPassword;
const TRemadeAfterExit currentPasswordRemade(currentPassword);

// The exported receiver of the module in which the exception arose, when that module is
// another one and exports it.
template <class TReceiver>
TReceiver ReceiverOf(const TVeltrixExceptionRecord& record, const char* name) {
  HMODULE module = nullptr;
  // No receiver when the record has no address, when no loaded module holds that address, or when
  // it is this module, so this module is never asked through its own export. The flag leaves the
  // module's reference count unchanged, so nothing has to be freed.
  if (!record.ExceptionAddress ||
      !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<const char*>(record.ExceptionAddress), &module) ||
      module == ComponentModuleHandle())
    return nullptr;
  // GetProcAddress gives null when the module does not export the name, which the callers take as
  // no receiver.
  return reinterpret_cast<TReceiver>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

template <class THandler, class... TArguments>
void RunHandlers(TEventSlot<THandler> TVeltrixEventHandlers::*slot, TArguments&&... arguments) {
  // Handlers get a copy taken before any of them runs, so one that changes the current record does
  // not change what later handlers receive.
  const TVeltrixExceptionRecord record = currentRecord;
  if (const TVeltrixLogList* list = EventHandlersList) {
    // From the last registered record down to index 0; slots without a routine are skipped. Flag
    // and list arguments stay references, so each handler sees the value the previous one left.
    for (int i = list->Count() - 1; i >= 0; --i) {
      const TEventSlot<THandler>& handler = list->GetItem(i)->*slot;
      if (handler.Routine) handler.Routine(handler.Context, record, arguments...);
    }
  }
  const TEventSlot<THandler>& global = GlobalEventHandlers.*slot;
  if (global.Routine) global.Routine(global.Context, record, arguments...);
}

// The record of an action or error event is the one given, for the length of the event.
class TGivenRecord {
 public:
  // Saves the current record and puts the given one in its place; the destructor puts it back,
  // also when a handler throws.
  explicit TGivenRecord(const TVeltrixExceptionRecord& record) : saved_(currentRecord) { currentRecord = record; }
  ~TGivenRecord() { currentRecord = saved_; }
  TGivenRecord(const TGivenRecord&) = delete;
  TGivenRecord& operator=(const TGivenRecord&) = delete;

 private:
  TVeltrixExceptionRecord saved_;
};

void AskNotifyReceiver(const char* name, bool& flag) {
  if (const auto receive = ReceiverOf<TReceiveNotify>(currentRecord, name)) {
    // The flag crosses as a byte: true becomes 1, and any nonzero byte the receiver leaves reads
    // back as true.
    uint8_t value = flag;
    receive(&currentRecord, &value);
    flag = value != 0;
  }
}

void AskCodeReceiver(const TVeltrixExceptionRecord& record, const char* name, int32_t code, bool& flag) {
  if (const auto receive = ReceiverOf<TReceiveCode>(record, name)) {
    uint8_t value = flag;
    receive(&record, code, &value);
    flag = value != 0;
  }
}

// This module's lists as another module sees them.
TVeltrixStrings StringsOf(TStringList& list) {
  // Another module reaches this list only through these four callbacks, each taking the list as
  // its first argument; text crosses as a pointer and a length.
  return {&list,
          [](void* l) { return static_cast<TStringList*>(l)->Count(); },
          [](void* l, int index, int* length) {
            const std::string& text = static_cast<TStringList*>(l)->Strings(index);
            *length = static_cast<int>(text.size());
            return text.c_str();
          },
          [](void* l) { static_cast<TStringList*>(l)->Clear(); },
          [](void* l, const char* text, int length) { static_cast<TStringList*>(l)->Add(std::string(text, length)); }};
}

void AskStringsReceiver(const char* name, TStringList& list) {
  if (const auto receive = ReceiverOf<TReceiveStrings>(currentRecord, name)) {
    const TVeltrixStrings lines = StringsOf(list);
    receive(&currentRecord, &lines);
  }
}

}  // namespace

TVeltrixExceptionRecord& CurrentExceptionRecord() { return currentRecord; }
TStringList& CustomDataList() { return customData; }
TStringList& AttachedFilesList() { return attachedFiles; }
TStringList& CustomWebFieldsList() { return webFields; }
std::string& CurrentPassword() { return currentPassword; }

void RunExceptionNotifyHandlers(bool handled, bool& handle) {
  RunHandlers(handled ? &TVeltrixEventHandlers::HandledExceptionNotify : &TVeltrixEventHandlers::ExceptionNotify,
              handle);
}
void RunActionNotifyHandlers(int action, bool& continueStep) {
  RunHandlers(&TVeltrixEventHandlers::ExceptionActionNotify, action, continueStep);
}
void RunErrorNotifyHandlers(TVeltrixLogErrorCode code, bool& retry) {
  RunHandlers(&TVeltrixEventHandlers::ExceptionErrorNotify, code, retry);
}
void RunPasswordRequestHandlers() { RunHandlers(&TVeltrixEventHandlers::PasswordRequest, currentPassword); }
void RunCustomDataRequestHandlers() { RunHandlers(&TVeltrixEventHandlers::CustomDataRequest, customData); }
void RunAttachedFilesRequestHandlers() { RunHandlers(&TVeltrixEventHandlers::AttachedFilesRequest, attachedFiles); }
void RunCustomWebFieldsRequestHandlers() { RunHandlers(&TVeltrixEventHandlers::CustomWebFieldsRequest, webFields); }
void RunCustomButtonClickHandlers(bool& close) { RunHandlers(&TVeltrixEventHandlers::CustomButtonClick, close); }

void RaiseExceptionNotify(bool& handle) {
  AskNotifyReceiver("Veltrix_ExceptionNotifyEvent", handle);
  RunExceptionNotifyHandlers(false, handle);
}

void RaiseHandledExceptionNotify(bool& handle) {
  AskNotifyReceiver("Veltrix_HandledExceptionNotifyEvent", handle);
  RunExceptionNotifyHandlers(true, handle);
}

void RaiseActionNotify(const TVeltrixExceptionRecord& record, int action, bool& continueStep) {
  AskCodeReceiver(record, "Veltrix_ExceptionActionNotifyEvent", action, continueStep);
  // The receiver has already run with the given record; only now does that record become current
  // for this module's handlers, until the function returns.
  TGivenRecord given(record);
  RunActionNotifyHandlers(action, continueStep);
}

void RaiseErrorNotify(const TVeltrixExceptionRecord& record, TVeltrixLogErrorCode code, bool& retry) {
  AskCodeReceiver(record, "Veltrix_ExceptionErrorNotifyEvent", static_cast<int32_t>(code), retry);
  TGivenRecord given(record);
  RunErrorNotifyHandlers(code, retry);
}

void RaiseCustomDataRequest() {
  AskStringsReceiver("Veltrix_CustomDataRequestEventEx", customData);
  RunCustomDataRequestHandlers();
}

void RaiseAttachedFilesRequest() {
  AskStringsReceiver("Veltrix_AttachedFilesRequestEvent", attachedFiles);
  RunAttachedFilesRequestHandlers();
}

void RaiseCustomWebFieldsRequest() {
  AskStringsReceiver("Veltrix_CustomWebFieldsRequestEvent", webFields);
  RunCustomWebFieldsRequestHandlers();
}

void RaiseCustomButtonClick(bool& close) {
  AskNotifyReceiver("Veltrix_CustomButtonClickEvent", close);
  RunCustomButtonClickHandlers(close);
}
