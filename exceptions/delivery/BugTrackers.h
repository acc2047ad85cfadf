#pragma once
#include <memory>
#include <string>

#include "delivery/HTTPConnection.h"

// What a bug-tracker client files: the report's identity and the tracker settings.
struct TBugReportInput {
  std::string ApplicationVersion;
  std::string ExceptionClassName;
  std::string ExceptionMessage;
  std::string BugId;
  std::string Url;    // with login and port in the form BuildUrl makes
  std::string Proxy;  // the same; ":" alone for none
  std::string User;
  std::string Password;
  std::string AssignedTo;
  std::string Project;
  std::string Area;
  std::string ExtraLoginField;  // a line name=value
  std::string Attachment;       // the report archive
};

enum TBugTrackerResult {
  btFiled = 0,           // filed, or the existing bug updated
  btClosed = 1,          // the existing bug is closed
  btUnknownError = 2,
  btLoginFailed = 3,
  btSelectionFailed = 4,
  btSearchFailed = 5,
  btInsertFailed = 6,
  btUpdateFailed = 7,
};

// A tracker client: logs in, searches for an earlier report of the bug, and either files a
// new bug with the archive or raises the occurrence counter in the existing one's title.
class THTTPSendReport {
 public:
  virtual ~THTTPSendReport() = default;
  virtual TBugTrackerResult SendReport(THTTPConnectionBase& connection, const TBugReportInput& input) = 0;

 protected:
  static std::string SearchText(const TBugReportInput& input);
  static std::string Title(const TBugReportInput& input);
};

class THTTPMantisSendReport : public THTTPSendReport {
 public:
  TBugTrackerResult SendReport(THTTPConnectionBase& connection, const TBugReportInput& input) override;
};

class THTTPBugzillaSendReport : public THTTPSendReport {
 public:
  TBugTrackerResult SendReport(THTTPConnectionBase& connection, const TBugReportInput& input) override;
};

class THTTPFogBugzSendReport : public THTTPSendReport {
 public:
  TBugTrackerResult SendReport(THTTPConnectionBase& connection, const TBugReportInput& input) override;
};

// Files the report with the tracker of web send mode 4 (Bugzilla), 5 (FogBugz) or 6
// (Mantis) over a connection of the given kind; `response` keeps the last answer. Opening
// or closing the connection raises Exception.
template <class Connection>
TBugTrackerResult RunSendReport(THTTPSendReport& tracker, const TBugReportInput& input, THTTPResponse& response) {
  Connection connection(input.Url, input.Proxy);
  connection.Open();
  const TBugTrackerResult result = tracker.SendReport(connection, input);
  response = connection.Response();
  connection.Close();
  return result;
}

std::unique_ptr<THTTPSendReport> BugTrackerOfMode(int webSendMode);
