#pragma once
#include <functional>
#include <memory>
#include <string>

#include "reports/LogFile.h"

class TVeltrixModuleOptions;

// The program's log while a report is handled: opened, searched for a repeated report,
// given the new report and saved, then closed. Runs on the handling thread.

extern std::unique_ptr<TLogFile> CurrentLog;
extern std::string CurrentLogName;
// The log already holds a report with the bug identifier of the one being handled.
extern bool IsDuplicateReport;

// The expanded log file name of the options.
std::string ExpandedLogFileName(const TVeltrixModuleOptions& options);
// Opens the options' log (a usable folder is found when the named one is not); a log
// already open under that name stays open.
void OpenLogFile(const TVeltrixModuleOptions& options);
void CloseLogFile();

// With duplicate counting on (LogOptions 0x01): sets IsDuplicateReport when the log holds
// a report with this bug identifier, and with `increment` raises that report's count and
// saves the log. Clears IsDuplicateReport otherwise, and when the log cannot be opened,
// read or written (the report is then no duplicate). The log is closed afterwards.
void UpdateDuplicateCount(const TVeltrixModuleOptions& options, const std::string& bugIdentifier, bool increment);

// What the handling lets the log saving do in the raising thread, and where it reports
// a failed save.
struct TLogSaveEvents {
  // Action 2 before saving, 3 after it; a handler clears `continueFlag` to skip the save.
  std::function<void(int action, bool& continueFlag)> Action;
  // After a failed or skipped save; a handler sets `retry` to try again.
  std::function<void(bool& retry)> Error;
  // The internal warning of a failed save (code 2, "[Log] message"); an empty text
  // clears the stored warning.
  std::function<void(int code, const std::string& text)> Warning;
};

// Appends LastReportText to the log (unless it is a duplicate) and, when the options keep
// a log file, saves it; with SendOptions 0x04 SentReportText becomes the whole log. A
// retry after a failed save writes the report once.
void SaveReportToLogFile(const TVeltrixModuleOptions& options, const TLogSaveEvents& events);
