/*
 * Bridges the handling to the user events. Every event is raised through RunInRaisingThread, so
 * handlers run in the thread that raised the exception, and the flags and lists they fill are read
 * back afterwards. PublishExceptionRecord must come before the events that pass
 * CurrentExceptionRecord on. The Connect functions hook these bridges into the dialog, log-save
 * and delivery objects.
 */
#include "handling/HandlingEvents.h"

#include "capture/Dispatcher.h"
#include "capture/InternalWarning.h"
#include "capture/VeltrixEvents.h"
#include "debuginfo/ModuleRegistry.h"
#include "delivery/ReportDelivery.h"
#include "dialogs/DialogState.h"
#include "io/StringList.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/LogManager.h"
#include "reports/ReportTexts.h"
#include "reports/GeneralPartBlocks.h"

namespace {

constexpr size_t kCustomDataField = 47;
constexpr int kCustomDataBlock = 7;
constexpr int kCustomDataTitle = 91;
constexpr int kTerminateAction = 8;  // the user asked to terminate or restart

// A failed delivery's kind is that of the warning it left; without one, the generic
// kind of the transport (5 e-mail, 7 web).
TVeltrixLogErrorCode DeliveryErrorCode(int error) {
  const TVeltrixLogErrorCode stored = StoredInternalWarning().Code;
  if (stored != TVeltrixLogErrorCode::eeNone) return stored;
  // Example: with no stored warning, error 5 gives the SMTP code; any other error, not only 7,
  // gives the HTTP code.
  return error == 5 ? TVeltrixLogErrorCode::eeEmailSMTPError : TVeltrixLogErrorCode::eeWebHTTPError;
}

bool RaisedAction(int action, bool proceed) {
  // The handler gets proceed by reference and may change it; the value after the event is
  // returned.
  RunInRaisingThread([&] { RaiseActionNotify(CurrentExceptionRecord(), action, proceed); });
  return proceed;
}

bool RaisedError(TVeltrixLogErrorCode code) {
  // Retry starts false, so it is set only when a handler asks for it.
  bool retry = false;
  RunInRaisingThread([&] { RaiseErrorNotify(CurrentExceptionRecord(), code, retry); });
  return retry;
}

// A string event's list, emptied, filled by the handlers in the raising thread.
std::vector<std::string> RequestedLines(TStringList& list, void (*raise)()) {
  // Emptied first, so lines left by an earlier request are not handed on again.
  list.Clear();
  RunInRaisingThread(raise);
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

}  // namespace

void PublishExceptionRecord(const TThrownObject& thrown, uintptr_t address, DWORD threadID,
                            TVeltrixStackList* callStack, TVeltrixModuleOptions& options) {
  // The record keeps pointers to the report text, the call stack and the options, and the address
  // is cut to 32 bits.
  CurrentExceptionRecord() = {thrown.Object,    static_cast<uint32_t>(address), threadID, &LastReportText,
                              ModulesRegistry(), callStack,                     &options};
}

void ClearExceptionRecord() { CurrentExceptionRecord() = {}; }

bool NotifyException(bool handled) {
  bool handle = true;
  RunInRaisingThread([&] { handled ? RaiseHandledExceptionNotify(handle) : RaiseExceptionNotify(handle); });
  return handle;
}

void AddRequestedCustomData(const TVeltrixModuleOptions& options) {
  const std::vector<std::string> lines = RequestedLines(CustomDataList(), RaiseCustomDataRequest);
  // The request is raised even when the custom-data field is off, and its lines are then dropped;
  // an empty answer adds no block.
  if (lines.empty() || !options.ReportFields().test(kCustomDataField)) return;
  TStringList block;
  for (const std::string& line : lines) block.Add(line);
  AddDataBlockToReport(kCustomDataBlock, options.GetExpandedText(static_cast<TCustomizedTextIndex>(kCustomDataTitle)),
                   block);
}

bool NotifyAction(int action, bool proceed) { return RaisedAction(action, proceed); }

void ConnectDialogEvents(TDialogReport& report) {
  // The dialog runs it in the raising thread already.
  report.TerminateActionEvent = [](bool& terminate) {
    RaiseActionNotify(CurrentExceptionRecord(), kTerminateAction, terminate);
  };
  report.CustomButtonEvent = [](bool& closeDialog) { RaiseCustomButtonClick(closeDialog); };
  report.AddReportBlock = [](int blockNumber, const std::string& title, const TLabelledLines& lines) {
    TStringList block;
    // Each pair becomes one "name=value" line of the block.
    for (const auto& [name, value] : lines) block.Add(name + "=" + value);
    AddDataBlockToReport(blockNumber, title, block);
    DialogReport().GeneralSectionText = GeneralSectionText;  // a later dialog shows the block
  };
}

void ConnectLogSaveEvents(TLogSaveEvents& events) {
  events.Action = [](int action, bool& continueFlag) { continueFlag = RaisedAction(action, continueFlag); };
  // A handler can only add a retry: a flag already true stays true.
  events.Error = [](bool& retry) { retry = RaisedError(TVeltrixLogErrorCode::eeLogError) || retry; };
}

void ConnectDeliveryEvents(TDeliveryEvents& events) {
  events.Action = RaisedAction;
  events.Error = [](int error) { return RaisedError(DeliveryErrorCode(error)); };
  events.AttachedFiles = [](std::vector<std::string>& paths) {
    // Requested paths are appended after any the caller already holds.
    for (const std::string& path : RequestedLines(AttachedFilesList(), RaiseAttachedFilesRequest)) paths.push_back(path);
  };
  events.CustomWebFields = [](std::vector<std::string>& fieldLines) {
    for (const std::string& line : RequestedLines(CustomWebFieldsList(), RaiseCustomWebFieldsRequest))
      fieldLines.push_back(line);
  };
}
