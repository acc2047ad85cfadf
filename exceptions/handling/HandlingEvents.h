#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "rt/ThrownObject.h"

class TVeltrixModuleOptions;
class TVeltrixStackList;
struct TDialogReport;
struct TDeliveryEvents;
struct TLogSaveEvents;

// The user events at the handling's steps, each run in the raising thread.

// What the events are told about the exception, once its report is composed; cleared
// when the handling ends.
void PublishExceptionRecord(const TThrownObject& thrown, uintptr_t address, DWORD threadID,
                            TVeltrixStackList* callStack, TVeltrixModuleOptions& options);
void ClearExceptionRecord();

// The exception-notify event (the handled-exception one for a handled exception): false
// when a handler stopped the handling.
bool NotifyException(bool handled);
// The custom-data request into an emptied list; its lines go into the report as a block
// when the options show custom data.
void AddRequestedCustomData(const TVeltrixModuleOptions& options);
// The action-notify event for the handling's own steps (0 before the dialog, 1 after it)
// with the continue flag as it stands: false when a handler cleared it.
bool NotifyAction(int action, bool proceed);
// The events of the dialogs (the custom button, the terminate-or-restart request as
// action 8, and the blocks they add to the report), of saving to the log and of the
// delivery.
void ConnectDialogEvents(TDialogReport& report);
void ConnectLogSaveEvents(TLogSaveEvents& events);
void ConnectDeliveryEvents(TDeliveryEvents& events);
