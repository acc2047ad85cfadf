#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "capture/InternalWarning.h"
#include "capture/VeltrixExceptionRecord.h"

class TStringList;

// The handlers of the events the component raises while it handles an exception. Each
// receives its slot's context first; a flag passed by reference is the handling's own.
using TExceptionNotifyHandler = void (*)(void* context, const TVeltrixExceptionRecord& record, bool& handle);
using TActionNotifyHandler = void (*)(void* context, const TVeltrixExceptionRecord& record, int action,
                                      bool& continueStep);
using TErrorNotifyHandler = void (*)(void* context, const TVeltrixExceptionRecord& record, TVeltrixLogErrorCode code,
                                     bool& retry);
using TPasswordRequestHandler = void (*)(void* context, const TVeltrixExceptionRecord& record, std::string& password);
using TStringsRequestHandler = void (*)(void* context, const TVeltrixExceptionRecord& record, TStringList& lines);
using TCustomButtonHandler = void (*)(void* context, const TVeltrixExceptionRecord& record, bool& close);

template <class THandler>
struct TEventSlot {
  THandler Routine = nullptr;
  void* Context = nullptr;
};

// One handler record: a slot per event; a slot takes part when its routine is set. The
// module's global handlers have the same form.
struct TVeltrixEventHandlers {
  TEventSlot<TExceptionNotifyHandler> ExceptionNotify;
  TEventSlot<TExceptionNotifyHandler> HandledExceptionNotify;
  TEventSlot<TActionNotifyHandler> ExceptionActionNotify;
  TEventSlot<TErrorNotifyHandler> ExceptionErrorNotify;
  TEventSlot<TPasswordRequestHandler> PasswordRequest;
  TEventSlot<TStringsRequestHandler> CustomDataRequest;
  TEventSlot<TStringsRequestHandler> AttachedFilesRequest;
  TEventSlot<TStringsRequestHandler> CustomWebFieldsRequest;
  TEventSlot<TCustomButtonHandler> CustomButtonClick;
};

// The registered handler records of this module, in registration order; the list does
// not own them. Events ask them from the last to the first.
class TVeltrixLogList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TVeltrixEventHandlers* GetItem(int index) const { return items_.at(static_cast<size_t>(index)); }
  void Add(TVeltrixEventHandlers* handlers) { items_.push_back(handlers); }
  void Remove(TVeltrixEventHandlers* handlers);

 private:
  std::vector<TVeltrixEventHandlers*> items_;
};

// The module's list, from the component's start-up to its shut-down (null otherwise).
extern TVeltrixLogList* EventHandlersList;
void CreateEventHandlersList();
void FreeEventHandlersList();

// A handler record takes part in the events from its registration until it is
// unregistered; false when the component is not started.
bool RegisterEventHandlers(TVeltrixEventHandlers& handlers);
void UnregisterEventHandlers(TVeltrixEventHandlers& handlers);

// The module's global handlers, asked after the records.
extern TVeltrixEventHandlers GlobalEventHandlers;
