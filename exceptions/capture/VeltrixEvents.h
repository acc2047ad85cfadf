#pragma once
#include <string>

#include "capture/InternalWarning.h"
#include "capture/VeltrixExceptionRecord.h"

class TStringList;

// The events the component raises while it handles an exception. Each asks, in this
// order: the module in which the exception arose, when that is another module (through
// its exported receiver, when it has one); this module's handler records from the last
// registered to the first; this module's global handler. Flags keep their values when
// nobody changes them.

// The exception the events describe now: the handling fills it as it learns more, a
// receiver puts another module's record in its place for the length of its call.
TVeltrixExceptionRecord& CurrentExceptionRecord();

// The lists the string events fill, and the current password: this module's own. The
// password is asked of the module that holds protected data through its exported
// receivers (ModuleOptionData), this module's included.
TStringList& CustomDataList();
TStringList& AttachedFilesList();
TStringList& CustomWebFieldsList();
std::string& CurrentPassword();

void RaiseExceptionNotify(bool& handle);
void RaiseHandledExceptionNotify(bool& handle);
// Actions come in pairs before and after a step: 0, 1 the dialog; 2, 3 saving to the
// log; 4, 5 e-mail; 6, 7 web delivery. Clearing the flag skips the step.
void RaiseActionNotify(const TVeltrixExceptionRecord& record, int action, bool& continueStep);
void RaiseErrorNotify(const TVeltrixExceptionRecord& record, TVeltrixLogErrorCode code, bool& retry);
void RaiseCustomDataRequest();
void RaiseAttachedFilesRequest();
void RaiseCustomWebFieldsRequest();
void RaiseCustomButtonClick(bool& close);

// The same events asked of this module's handlers only, as a receiver does for the
// module that handles the exception.
void RunExceptionNotifyHandlers(bool handled, bool& handle);
void RunActionNotifyHandlers(int action, bool& continueStep);
void RunErrorNotifyHandlers(TVeltrixLogErrorCode code, bool& retry);
void RunPasswordRequestHandlers();
void RunCustomDataRequestHandlers();
void RunAttachedFilesRequestHandlers();
void RunCustomWebFieldsRequestHandlers();
void RunCustomButtonClickHandlers(bool& close);
