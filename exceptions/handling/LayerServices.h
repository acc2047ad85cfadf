#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

class TVeltrixModuleOptions;
struct THandlingRequest;

// What the handling asks of the layers it calls that are still being built (the option
// block reader, reports and log, dialogs, delivery). An entry stays null until its layer
// fills it; the handling then does without it, as described at each entry.
struct TLayerServices {
  // Loads the options a module carries in its option block; false (the component stays
  // inactive) when it carries none. Null: no module carries one.
  bool (*ReadModuleOptions)(HMODULE module, TVeltrixModuleOptions& options) = nullptr;
  // The report text of the exception being handled. Null: the run-time's one-line form
  // "Exception <class> at <address>: <message>".
  std::string (*ComposeReport)(const THandlingRequest& request, const std::string& bugID) = nullptr;
  // Appends the report to the log file; returns whether the log already held a report
  // with the same bug id (its count then grows). Null: nothing is logged.
  bool (*SaveReportToLogFile)(const std::string& report, const std::string& bugID) = nullptr;
  // Shows the component's dialog of the given type (1 message box, 2 classic, 3
  // detailed) for the report; false when it could not be shown. Null: the system's
  // message box with the exception's message.
  bool (*ShowExceptionDialog)(uint8_t dialogType, const std::string& report) = nullptr;
  // Sends a file to an address through the mail client; false when it could not.
  bool (*SendFileByMail)(const std::string& fileName, const std::string& address, const std::string& subject) = nullptr;
};

extern TLayerServices LayerServices;
