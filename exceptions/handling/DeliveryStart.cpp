#include "handling/DeliveryStart.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "capture/ComponentState.h"
#include "capture/InternalWarning.h"
#include "debuginfo/ModuleRegistry.h"
#include "delivery/SendProgress.h"
#include "delivery/SendThread.h"
#include "dialogs/DialogState.h"
#include "dialogs/SendProgressDialog.h"
#include "handling/HandlingEvents.h"
#include "handling/ProcessException.h"
#include "options/HostEnvironment.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/ReportFileNames.h"
#include "rt/DateTime.h"
#include "webhost/WebHostDetection.h"

namespace {

// The delivery shows the dialogs layer's window and then talks to it by messages.
void ShowProgressDialog(bool keepInFront) {
  StartSendProgressDialog(keepInFront);
  SetSendProgressWindow(SendProgress().ProgressDialog, DialogReport().HandledInline);
}

// The error limit keeps its times as "yyyy-mm-dd hh:nn:ss".
bool ParseErrorTime(const std::string& text, TDateTime& time) {
  int year, month, day, hour, minute, second;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6) return false;
  TDateTime date, clock;
  if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, clock)) return false;
  time = date + clock;
  return true;
}

TDeliveryFiles FilesOfReport(const TVeltrixModuleOptions& options) {
  return {TempLogFileName(options), SentHtmlPageFileName(options), XmlLogFileName(options),
          TakenScreenshotFileName(options), ZipFileName()};
}

TDeliveryEvents DeliveryEvents(const TVeltrixModuleOptions& options) {
  TDeliveryEvents events;
  events.WriteXmlExport = [&options](const std::string&, const std::string&) { WriteLogCopy(options, ""); };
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
  StartSendReport(background, run->HandlingInline, [run, files, background] {
    const TVeltrixModuleOptions& options = *run->Options;
    if (!background) {
      TReportDelivery(options, run->Report, files, DeliveryEvents(options)).SendReport();
      return;
    }
    // The sender has taken over from the handling: what goes wrong is told as a warning,
    // and the rest of the handling's end still runs.
    try {
      TReportDelivery(options, run->Report, files, DeliveryEvents(options)).SendReport();
    } catch (...) {
      ReportInternalException(TVeltrixLogErrorCode::eeShowError, "Send");
    }
    CheckErrorCountLimit(options, run->ErrorTimes);
    CurrentCallStack.reset();
    if (TerminateActionPending()) TerminateOrRestart(options.TerminateBtnOperation() == 2);
  });
  return background;
}

void CheckErrorCountLimit(const TVeltrixModuleOptions& options, const std::vector<std::string>& errorTimes) {
  if (const std::string screenshot = ScreenshotFileName(options); !screenshot.empty()) {
    DeleteFileA(screenshot.c_str());
    ScreenshotTaken = false;
  }
  if (IsHostIDE() || options.ErrorsLimitAction() == 0 || errorTimes.empty() ||
      errorTimes.size() != static_cast<size_t>(options.ErrorsLimitCount()))
    return;
  TDateTime first, last;
  if (!ParseErrorTime(errorTimes.front(), first) || !ParseErrorTime(errorTimes.back(), last)) return;
  // In whole seconds: date-times are day fractions, and a span of exactly the limit counts.
  if (std::llround((last - first) * 86400.0) <= options.ErrorsLimitMinutes() * 60LL)
    SetPendingTerminateAction(options.ErrorsLimitAction());
}
