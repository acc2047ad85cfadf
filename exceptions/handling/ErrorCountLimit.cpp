/*
 * Keeps the process's single error limit. Each handling notes its time through NoteErrorTime.
 * After delivery, CheckErrorCountLimit removes the screenshot and asks DueAction whether the kept
 * times trip the limit, setting the action pending when they do.
 */
#include "handling/ErrorCountLimit.h"

#include <windows.h>

#include <cmath>

#include "handling/ProcessException.h"
#include "options/HostEnvironment.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/ReportFileNames.h"
#include "rt/RemadeAfterExit.h"

namespace {

TErrorCountLimit processLimit;
const TRemadeAfterExit processLimitRemade(processLimit);

}  // namespace

void TErrorCountLimit::NoteError(const TVeltrixModuleOptions& options, TDateTime time) {
  if (options.ErrorsLimitAction() == 0) return;
  times_.push_back(time);
  while (!times_.empty() && Count() > options.ErrorsLimitCount()) times_.pop_front();
}

uint8_t TErrorCountLimit::DueAction(const TVeltrixModuleOptions& options) const {
  const uint8_t action = options.ErrorsLimitAction();
  // A limit of no errors is never reached: there is no span to measure.
  if (action == 0 || times_.empty() || Count() != options.ErrorsLimitCount()) return 0;
  // Whole milliseconds: date-time fractions would put an exact minute a hair past it.
  const int64_t span = std::llround((times_.back() - times_.front()) * MSecsPerDay);
  // Example: 3 errors at 10:00, 10:01 and 10:02 span 120000 ms, which does not exceed a 2-minute
  // limit of 120000, so the action is due.
  return span <= int64_t{options.ErrorsLimitMinutes()} * 60000 ? action : 0;
}

void NoteErrorTime(const TVeltrixModuleOptions& options) { processLimit.NoteError(options, Now()); }

void CheckErrorCountLimit(const TVeltrixModuleOptions& options) {
  const std::string screenshot = ScreenshotFileName(options);
  if (!screenshot.empty()) {
    DeleteFileA(screenshot.c_str());
    ScreenshotTaken = false;
    RemoveReportTempFolder();
  }
  if (IsHostIDE()) return;
  if (const uint8_t action = processLimit.DueAction(options)) SetPendingTerminateAction(action);
}
