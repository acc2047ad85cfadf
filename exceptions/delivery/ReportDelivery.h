#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rt/DateTime.h"

class TVeltrixModuleOptions;

// What the handling hands to the delivery about the report being sent.
struct TDeliveryReport {
  std::string ReportText;    // the current report
  std::string AttachedText;  // the current report, or the whole log
  std::string LastHtmlPage;  // empty when no page was kept
  std::string ApplicationVersion;
  std::string BugId;
  std::string ExceptionMessage;
  std::string ExceptionClassName;
  TDateTime StartTime = 0;  // the handling's start: the kept archive's time stamp
};

// The files of one delivery, in the temporary folder (names from the report layer; an
// empty name means none).
struct TDeliveryFiles {
  std::string ReportCopy;
  std::string HtmlPage;
  std::string XmlExport;
  std::string Screenshot;  // when one was taken
  std::string Archive;
  // The folder of the process's own that holds them: created for the delivery and
  // removed when its clean-up left it empty. Empty: their folders exist.
  std::string Folder;
};

// The notifications of the delivery, run in the raising thread by the handling. Unset
// ones let the delivery go on.
struct TDeliveryEvents {
  std::function<bool(int action, bool proceed)> Action;  // 4-7 before/after e-mail and web
  std::function<bool(int error)> Error;                   // 5 e-mail, 7 web: true asks for a retry
  std::function<void(std::vector<std::string>& paths)> AttachedFiles;
  std::function<void(std::vector<std::string>& fieldLines)> CustomWebFields;
  std::function<void(const std::string& reportCopy, const std::string& xmlFile)> WriteXmlExport;
};

// One delivery: report files written to the temporary folder, packed into one archive,
// sent by e-mail and then to the web, the result told, the archive kept on failure when
// the options ask, the temporary files removed. True when every transport succeeded.
class TReportDelivery {
 public:
  TReportDelivery(const TVeltrixModuleOptions& options, TDeliveryReport report, TDeliveryFiles files,
                  TDeliveryEvents events);

  bool SendReport();
  bool SendReportByEmail();
  bool SendReportByWeb();
  void PrepareAttachments(bool forEmail);

  // Shorter waits for each SMTP reply and for one recipient's MX lookup (30 s each).
  void SetSmtpTimeouts(uint32_t reply, uint32_t mxLookup) {
    smtpTimeout_ = reply;
    mxTimeout_ = mxLookup;
  }

  const std::vector<std::string>& Attachments() const { return attachments_; }
  // The kept archive of the last failed delivery (empty when none was kept).
  const std::string& KeptArchivePath() const { return keptArchive_; }

 private:
  bool Notify(int action, bool proceed) const;
  bool AskRetry(int error) const;
  bool SendEmailOnce(const std::string& body);
  bool SendWebOnce();
  bool UploadToWeb(int mode);
  bool FileBug(int mode);
  void TellResult(bool success) const;
  void KeepFailedArchive();
  void RemoveFiles(bool withArchive) const;

  const TVeltrixModuleOptions& options_;
  TDeliveryReport report_;
  TDeliveryFiles files_;
  TDeliveryEvents events_;
  std::vector<std::string> attachments_;
  bool alreadyInformed_ = false;
  std::string keptArchive_;
  uint32_t smtpTimeout_ = 30000;
  uint32_t mxTimeout_ = 30000;
};

// The folder where failed archives are kept: the log folder option, or the program's folder.
std::string KeptArchiveFolder(const TVeltrixModuleOptions& options);
