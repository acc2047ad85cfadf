/*
 * Keeps the open log in the globals CurrentLog and CurrentLogName so that the duplicate check and
 * the saving of a report work on the same file. UpdateDuplicateCount and SaveReportToLogFile each
 * take TLogFileLock before opening the log, so each read, change and save happens under the lock,
 * and each closes the log when done. SaveReportToLogFile runs action 2, then repeats
 * TryAppendAndSave for as long as the Error handler asks for a retry, then closes the log and runs
 * action 3.
 */
#include "reports/LogManager.h"

#include "options/FileAccess.h"
#include "options/HostServices.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/LogFileLock.h"
#include "reports/ReportTexts.h"
#include "rt/Exception.h"
#include "rt/NumberText.h"
#include "rt/RemadeAfterExit.h"

std::unique_ptr<TLogFile> CurrentLog;
const TRemadeAfterExit currentLogRemade(CurrentLog);
std::string CurrentLogName;
const TRemadeAfterExit currentLogNameRemade(CurrentLogName);
bool IsDuplicateReport = false;

namespace {

void RunAction(const TLogSaveEvents& events, int action, bool& continueFlag) {
  if (events.Action) events.Action(action, continueFlag);
}

void Warn(const TLogSaveEvents& events, const std::string& text) {
  // An empty text is passed on with code 0, any other text with code 2.
  if (events.Warning) events.Warning(text.empty() ? 0 : 2, text);
}

// One attempt: false when it failed (the warning is stored).
bool TryAppendAndSave(const TVeltrixModuleOptions& options, const TLogSaveEvents& events, bool continueFlag,
                      bool& appended) {
  try {
    // The lock lives until the function returns, so opening, appending and saving all run under
    // it.
    TLogFileLock lock(ExpandedLogFileName(options));
    OpenLogFile(options);
    // A duplicate's count was already raised by UpdateDuplicateCount: nothing is appended, saved
    // or copied to SentReportText, and the attempt counts as a success.
    if (IsDuplicateReport) return true;
    // `appended` belongs to the caller and outlives a failed Save. The log also stays open between
    // attempts, so a retry finds the report already in memory and does not add it again.
    if (!appended) {
      CurrentLog->AddReport(LastReportText, options.LogMaxReports());
      appended = true;
    }
    if (options.SendOptions() & soSendWholeLog) SentReportText = CurrentLog->GetText();
    // The save is skipped when the action 2 handler cleared continueFlag or when an earlier
    // attempt failed.
    if (continueFlag && options.SaveLogFile()) CurrentLog->Save();
    return true;
  } catch (const Exception& error) {
    Warn(events, "[Log] " + error.Message());
  } catch (const std::exception& error) {
    Warn(events, std::string("[Log] ") + error.what());
  } catch (...) {
    Warn(events, "General 'Log' error.");
  }
  return false;
}

}  // namespace

std::string ExpandedLogFileName(const TVeltrixModuleOptions& options) {
  return ExpandEnvVars(options.GetLogFileName(""));
}

void OpenLogFile(const TVeltrixModuleOptions& options) {
  const std::string name = ExpandedLogFileName(options);
  // A log open under another name is closed first. A log open under the same name is reused as it
  // is.
  if (CurrentLog && name != CurrentLogName) CloseLogFile();
  if (CurrentLog) return;
  std::string usable = name;
  // EnsureAccessibleFile may change `usable`, but CurrentLogName keeps the requested name so that
  // the next call with the same options matches it.
  EnsureAccessibleFile(usable, true, false);
  CurrentLog = std::make_unique<TLogFile>(usable, false);
  CurrentLogName = name;
}

void CloseLogFile() {
  CurrentLog.reset();
  CurrentLogName.clear();
}

void UpdateDuplicateCount(const TVeltrixModuleOptions& options, const std::string& bugIdentifier, bool increment) {
  // Cleared before anything else, so a return or an exception leaves no report marked as a
  // duplicate.
  IsDuplicateReport = false;
  if (!(options.LogOptions() & loCountDuplicates)) return;
  try {
    TLogFileLock lock(ExpandedLogFileName(options));
    OpenLogFile(options);
    const int found = CurrentLog->FindField({"2.7"}, {bugIdentifier});
    IsDuplicateReport = found >= 0;
    if (IsDuplicateReport && increment) {
      // A missing or unreadable count is taken as 1, so it becomes 2.
      const int32_t count = StrToIntDef(CurrentLog->GetFieldValue("2.8", found), 1);
      CurrentLog->SetFieldValue("2.8", std::to_string(count + 1), found, "Count");
      CurrentLog->Save();
    }
  } catch (...) {
    // A log that cannot be read counts nothing: the report goes on to be shown and sent,
    // and saving it tells of the log's failure.
  }
  // Closed whatever happened, so the next step opens the log again under its own lock.
  CloseLogFile();
}

void SaveReportToLogFile(const TVeltrixModuleOptions& options, const TLogSaveEvents& events) {
  bool continueFlag = true;
  Warn(events, "");
  if (options.SaveLogFile()) RunAction(events, 2, continueFlag);
  bool appended = false, retry = false;
  do {
    Warn(events, "");
    // A failed attempt clears continueFlag. That calls the Error handler and keeps a later retry
    // from saving until the handler asks for it.
    if (!TryAppendAndSave(options, events, continueFlag, appended)) continueFlag = false;
    retry = false;
    if (options.SaveLogFile() && !continueFlag && events.Error) events.Error(retry);
    // A retry asked for by the handler sets continueFlag again, so the next attempt saves even if
    // action 2 had cleared it.
    if (retry) continueFlag = true;
  } while (retry);
  CloseLogFile();
  if (options.SaveLogFile()) RunAction(events, 3, continueFlag);
}
