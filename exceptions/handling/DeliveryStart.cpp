#include "handling/DeliveryStart.h"

#include <windows.h>

#include <memory>

#include "capture/ComponentState.h"
#include "capture/InternalWarning.h"
#include "capture/VeltrixEvents.h"
#include "debuginfo/ModuleRegistry.h"
#include "delivery/SendProgress.h"
#include "delivery/SendThread.h"
#include "dialogs/DialogState.h"
#include "dialogs/SendProgressDialog.h"
#include "handling/ErrorCountLimit.h"
#include "handling/HandlingEvents.h"
#include "handling/ProcessException.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/ReportFileNames.h"
#include "webhost/WebHostDetection.h"

namespace {

// The delivery shows the dialogs layer's window and then talks to it by messages.
void ShowProgressDialog(bool keepInFront) {
  StartSendProgressDialog(keepInFront);
  SetSendProgressWindow(SendProgress().ProgressDialog, DialogReport().HandledInline);
}

TDeliveryFiles FilesOfReport(const TVeltrixModuleOptions& options) {
  return {TempLogFileName(options), SentHtmlPageFileName(options), XmlLogFileName(options),
          TakenScreenshotFileName(options), ZipFileName(), ReportTempFolder()};
}

TDeliveryEvents DeliveryEvents(const TVeltrixModuleOptions& options) {
  TDeliveryEvents events;
  events.WriteXmlExport = [&options](const std::string&, const std::string&) { WriteLogCopy(options); };
  ConnectDeliveryEvents(events);
  return events;
}

}  // namespace

bool StartDelivery(TDeliveryStart start) {
  TVeltrixModuleOptions& options = *start.Options;
  ShowSendProgressProc = ShowProgressDialog;
  TDialogReport& dialogs = DialogReport();
  dialogs.Options = &options;
  dialogs.HandledInline = start.HandlingInline;
  dialogs.CanShowDialogs = CanShowDialogs();
  start.Report.LastHtmlPage = LastHTMLPage;
  if (const TVeltrixModuleInfo* main = ModuleRecordByHandle(GetModuleHandleA(nullptr)))
    start.Report.ApplicationVersion = main->Version;

  const bool background = (options.SendOptions() & soSendInThread) && !start.HandlingInline;
  auto run = std::make_shared<TDeliveryStart>(std::move(start));
  // Named now, while the flags of this handling's screenshot and page still stand.
  const TDeliveryFiles files = FilesOfReport(options);
  // The handling clears its record when it ends, before a sender in the background takes
  // the handling lock: the sender's events are told about a copy of their own.
  const TVeltrixExceptionRecord record = CurrentExceptionRecord();
  StartSendReport(background, run->HandlingInline, [run, files, background, record] {
    const TVeltrixModuleOptions& options = *run->Options;
    if (!background) {
      TReportDelivery(options, run->Report, files, DeliveryEvents(options)).SendReport();
      return;
    }
    // The sender has taken over from the handling: what goes wrong is told as a warning,
    // and the rest of the handling's end still runs.
    CurrentExceptionRecord() = record;
    try {
      TReportDelivery(options, run->Report, files, DeliveryEvents(options)).SendReport();
    } catch (...) {
      ReportInternalException(TVeltrixLogErrorCode::eeShowError, "Send");
    }
    CurrentExceptionRecord() = {};
    CheckErrorCountLimit(options);
    CurrentCallStack.reset();
    if (TerminateActionPending()) TerminateOrRestart(options.TerminateBtnOperation() == 2);
  });
  return background;
}
