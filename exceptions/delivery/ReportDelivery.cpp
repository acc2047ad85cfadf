/*
 * Runs one report delivery. SendReport writes the report copy, the last HTML page and the XML
 * export to their temporary files. PrepareAttachments packs these and the configured extra files
 * into one archive. The report then goes by e-mail (SMTP, direct to the exchangers, or through the
 * mail client) and after that to the web (an HTTP, HTTPS or FTP upload, or a bug tracker). Each
 * transport repeats while it fails and the Error event asks for a retry, with Action events around
 * it. Afterwards the result may be shown, the report copied to the clipboard and a failed archive
 * kept, and the temporary files are removed.
 */
#include "delivery/ReportDelivery.h"

#include <windows.h>

#include <cstdio>

#include "capture/EngineSystem.h"
#include "delivery/BugTrackers.h"
#include "codecs/ZipWriter.h"
#include "delivery/CopyFileName.h"
#include "delivery/DeliveryWarning.h"
#include "delivery/FileBytes.h"
#include "delivery/KeptArchive.h"
#include "delivery/MailClient.h"
#include "delivery/SendProgress.h"
#include "delivery/SmtpSender.h"
#include "delivery/WebUpload.h"
#include "delivery/WebUrl.h"
#include "options/FileNameParts.h"
#include "options/HostServices.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/ExceptProc.h"
#include "rt/FormatDateTime.h"

namespace {

// Indexes of customized texts, read through DeliveryText.
constexpr int SentText = 144, NotSentText = 145, InformationCaption = 0, BugClosedText = 146, UnknownErrorText = 147;
constexpr int BeforeEmail = 4, AfterEmail = 5, BeforeWeb = 6, AfterWeb = 7;
constexpr int EmailError = 5, WebError = 7;
// Separates the message from the report in an e-mail body, and ends every report copy.
constexpr char ThreeLineEnds[] = "\r\n\r\n\r\n";

enum TWebSendMode { wmHttp = 1, wmHttps = 2, wmFtp = 3 };

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void DeleteIfNamed(const std::string& fileName) {
  if (!fileName.empty()) DeleteFileA(fileName.c_str());
}

// The mail client reads the files later: one that is gone now is no report.
std::string MissingAttachment(const std::vector<std::string>& paths) {
  for (const std::string& path : paths)
    if (!FileExists(path)) return path;
  return {};
}

// GetEnvironmentVariableA with no buffer returns a size above zero only when the variable exists.
// A CGI program keeps its HTML page (see RemoveFiles).
bool RunsAsCgiProgram() { return IsConsoleProgram() && GetEnvironmentVariableA("REQUEST_METHOD", nullptr, 0) > 0; }

// For example, "HTTP" with code 404 and answer "Not Found" gives "HTTP error code: 404 (Not
// Found)"; with an empty answer the parenthesis is left out.
std::string UploadErrorText(const char* protocol, int code, const std::string& answer) {
  char text[256];
  std::snprintf(text, sizeof text, "%s error code: %d", protocol, code);
  if (code == UploadNoLibrary) return text + std::string(" - Cannot find the \"wininet.dll\" library.");
  return answer.empty() ? text : text + (" (" + answer + ")");
}

}  // namespace

std::string KeptArchiveFolder(const TVeltrixModuleOptions& options) {
  return ExtractFilePath(options.GetOutputFileName(ModuleFileName(nullptr)));
}

TReportDelivery::TReportDelivery(const TVeltrixModuleOptions& options, TDeliveryReport report, TDeliveryFiles files,
                                 TDeliveryEvents events)
    : options_(options), report_(std::move(report)), files_(std::move(files)), events_(std::move(events)) {}

// Without an Action handler the given default stands. Before a transport that default is true, so
// the sending goes on.
bool TReportDelivery::Notify(int action, bool proceed) const {
  return events_.Action ? events_.Action(action, proceed) : proceed;
}

// Without an Error handler there is never a retry.
bool TReportDelivery::AskRetry(int error) const { return events_.Error && events_.Error(error); }

bool TReportDelivery::SendReport() {
  bool result = true;
  // Per-delivery state is reset, so a second SendReport on the same object starts clean.
  attachments_.clear();
  alreadyInformed_ = false;
  keptArchive_.clear();
  ClearDeliveryWarning();
  // The result is not checked, because the folder may already exist.
  if (!files_.Folder.empty()) CreateDirectoryA(files_.Folder.c_str(), nullptr);
  try {
    std::string copy = report_.AttachedText;
    // The three line ends are added only when missing, so an ending that is already there is not
    // doubled.
    if (!EndsWith(copy, ThreeLineEnds)) copy += ThreeLineEnds;
    if (!files_.ReportCopy.empty()) WriteFileBytes(files_.ReportCopy, copy);
    if ((options_.SendOptions() & soAttachLastHTMLPage) && !report_.LastHtmlPage.empty() && !files_.HtmlPage.empty())
      WriteFileBytes(files_.HtmlPage, report_.LastHtmlPage);
    if ((options_.SendOptions() & soAttachXMLLog) && events_.WriteXmlExport && !files_.XmlExport.empty())
      events_.WriteXmlExport(files_.ReportCopy, files_.XmlExport);
    // When the report went as an attachment rather than in the body, the e-mail archive holds the
    // same files that the web transport needs, so it is not rebuilt.
    bool emailArchiveReusable = false;
    if (options_.EmailSendMode() != 0) {
      PrepareAttachments(true);
      result = SendReportByEmail();
      emailArchiveReusable = !options_.ReportInBody();
    }
    if (options_.WebSendMode() != 0) {
      if (!emailArchiveReusable) PrepareAttachments(false);
      // SendReportByWeb runs first, so the web is tried even after the e-mail failed. The result
      // stays true only when every transport that ran succeeded.
      result = SendReportByWeb() && result;
    }
  } catch (...) {
    // On an exception the temporary files are removed but the archive is left in place, and the
    // exception goes on to the caller.
    RemoveFiles(false);
    throw;
  }
  if (!result && (options_.BehaviourOptions() & boCopyReportOnSendFailure)) CopyTextToClipboard(report_.ReportText);
  if ((options_.SendOptions() & soShowResult) && !alreadyInformed_) TellResult(result);
  // Keeping the archive must come before RemoveFiles(true), which deletes it.
  if (!result && (options_.BehaviourOptions() & boKeepFailedArchive)) KeepFailedArchive();
  RemoveFiles(true);
  return result;
}

void TReportDelivery::PrepareAttachments(bool forEmail) {
  std::vector<std::string> paths;
  std::string extra = options_.AttachedFiles();
  // The loop also runs when start equals the size, so the last piece is taken. For example,
  // "a.txt; b.log;" gives "a.txt" and "b.log", and the empty piece at the end is skipped.
  for (size_t start = 0; start <= extra.size();) {
    const size_t end = std::min(extra.find(';', start), extra.size());
    std::string piece = extra.substr(start, end - start);
    // For a piece of blanks only, this empties it, and the next line then erases from npos + 1,
    // which wraps to 0, so the piece stays empty.
    piece.erase(0, piece.find_first_not_of(' '));
    piece.erase(piece.find_last_not_of(' ') + 1);
    if (!piece.empty()) paths.push_back(ExpandEnvVars(piece));
    start = end + 1;
  }
  // When the report is in the e-mail body, the report copy is not attached to the e-mail.
  if (!(forEmail && options_.ReportInBody())) paths.push_back(files_.ReportCopy);
  // Names that are empty are pushed here too and are dropped by the filter below.
  for (const std::string* name : {&files_.Screenshot, &files_.HtmlPage, &files_.XmlExport}) paths.push_back(*name);
  // The event may add, remove or reorder paths, and it runs before the filter.
  if (events_.AttachedFiles) events_.AttachedFiles(paths);
  std::erase_if(paths, [](const std::string& path) { return path.empty() || !FileExists(path); });
  attachments_.clear();
  // With no files, attachments_ stays empty and no archive is written.
  if (paths.empty()) return;
  bool whole = true;
  {
    TZipWriter archive(files_.Archive, options_.ZipPassword());
    // The call comes before "&& whole", so every file is still added after one has failed.
    for (const std::string& path : paths) whole = archive.AddFile(path, ExtractFileName(path)) && whole;
  }
  // An archive that lacks a file is not sent: the transports fail on the missing archive.
  if (!whole) DeleteFileA(files_.Archive.c_str());
  attachments_ = {files_.Archive};
}

bool TReportDelivery::SendReportByEmail() {
  // When the Action event answers false, nothing is sent and no AfterEmail action is reported.
  if (!Notify(BeforeEmail, true)) return false;
  std::string body = options_.EmailMessage();
  if (options_.ReportInBody()) body += ThreeLineEnds + report_.AttachedText;
  bool result = false;
  // At least one try is made; each further try needs the Error event's consent.
  do result = SendEmailOnce(body);
  while (!result && AskRetry(EmailError));
  Notify(AfterEmail, result);
  return result;
}

bool TReportDelivery::SendEmailOnce(const std::string& body) {
  const uint8_t mode = options_.EmailSendMode();
  // Modes 2 and 3 go through SMTP, and mode 3 goes directly to the recipients' exchangers. Every
  // other mode uses the mail client.
  if (mode == 2 || mode == 3) {
    // The dialog is modal unless the report is being sent in a thread.
    ShowSendProgress(!(options_.SendOptions() & soSendInThread));
    TSmtpSettings settings;
    settings.Direct = mode == 3;
    settings.Sender = options_.SMTPFrom();
    settings.Host = options_.SMTPHost();
    settings.Port = static_cast<uint16_t>(options_.SMTPPort());
    settings.User = options_.SMTPUserID();
    settings.Password = options_.SMTPPassword();
    settings.Timeout = smtpTimeout_;
    settings.MxTimeout = mxTimeout_;
    return SendSmtpReport(settings, attachments_, {}, body, options_.EmailSubject(), options_.EmailAddresses());
  }
  // The mail client reads the attachment files only later, so they are checked now.
  if (const std::string missing = MissingAttachment(attachments_); !missing.empty()) {
    ReportDeliveryWarning(TDeliveryWarningCode::EmailMAPI, "Cannot read the attachment \"" + missing + "\".");
    return false;
  }
  // A cancelled send returns at once. Only a failure falls through to the mailto message.
  switch (SendMapiMail(options_.EmailAddresses(), options_.EmailSubject(), body, attachments_, {},
                       options_.SendOptions() & soShowProgress)) {
    case TMapiResult::Sent:
      return true;
    case TMapiResult::Cancelled:
      return false;
    case TMapiResult::Failed:
      break;
  }
  // The mail program gets the message, without the archive; whether the user sends it is
  // not known, so the report does not count as sent.
  if (SendMailtoMessage(options_.EmailAddresses(), options_.EmailSubject(), body, report_.ReportText))
    ReportDeliveryWarning(TDeliveryWarningCode::EmailShell, "The report was handed to the mail program.");
  return false;
}

bool TReportDelivery::SendReportByWeb() {
  if (!Notify(BeforeWeb, true)) return false;
  bool result = false;
  do result = SendWebOnce();
  while (!result && AskRetry(WebError));
  Notify(AfterWeb, result);
  return result;
}

bool TReportDelivery::SendWebOnce() {
  ShowSendProgress(!(options_.SendOptions() & soSendInThread));
  const int mode = options_.WebSendMode();
  // Modes 1 to 3 are uploads; any other mode names a bug tracker.
  if (mode >= wmHttp && mode <= wmFtp) return UploadToWeb(mode);
  return FileBug(mode);
}

bool TReportDelivery::FileBug(int mode) {
  const std::unique_ptr<THTTPSendReport> tracker = BugTrackerOfMode(mode);
  // An unknown tracker mode closes the dialog and fails with the unknown-error text.
  if (!tracker) {
    CloseSendProgressDialog();
    ReportDeliveryWarning(TDeliveryWarningCode::WebTracker, DeliveryText(UnknownErrorText));
    return false;
  }
  const std::string proxyHost = options_.ProxyHost();
  TBugReportInput input{report_.ApplicationVersion, report_.ExceptionClassName, report_.ExceptionMessage,
                        report_.BugId,
                        BuildUrl(options_.WebURL(), options_.WebUserID(), options_.WebPassword(),
                                 static_cast<uint16_t>(options_.WebPort())),
                        proxyHost.empty() ? ":" : BuildUrl(proxyHost, options_.ProxyUserID(), options_.ProxyPassword(),
                                                           options_.ProxyPort()),
                        options_.TrackerUserID(), options_.TrackerPassword(), options_.TrackerAssignTo(),
                        options_.TrackerProject(), options_.TrackerCategory(), options_.TrackerExtraField(),
                        attachments_.empty() ? "" : attachments_.front()};
  THTTPResponse response;
  TBugTrackerResult result = btUnknownError;
  // This is read before sending, because CloseSendProgressDialog clears the registered window.
  const bool dialogShowing = SendProgressWindow() != nullptr;
  try {
    result = RunSendReport<THTTPConnection>(*tracker, input, response);
  } catch (...) {
    CloseSendProgressDialog();
    ReportDeliveryException(TDeliveryWarningCode::WebTracker, "Web");
    return false;
  }
  CloseSendProgressDialog();
  // A closed bug counts as delivered. The user is told only if the dialog was showing, and
  // alreadyInformed_ then suppresses the result box.
  if (result == btClosed && dialogShowing) {
    MessageBoxA(nullptr, DeliveryText(BugClosedText).c_str(), DeliveryText(InformationCaption).c_str(),
                MB_OK | MB_ICONINFORMATION | MB_TASKMODAL | MB_TOPMOST | MB_SERVICE_NOTIFICATION);
    alreadyInformed_ = true;
  }
  // Every other result picks its warning text from the table below.
  if (result == btFiled || result == btClosed) return true;
  static const int texts[] = {UnknownErrorText, 148, 150, 149, 151, 152};  // by result 2 to 7
  ReportDeliveryWarning(TDeliveryWarningCode::WebTracker, DeliveryText(texts[result - btUnknownError]));
  return false;
}

bool TReportDelivery::UploadToWeb(int mode) {
  TUrlParts url;
  ParseUrl(options_.WebURL(), url);
  // Host and path come from the URL, while port, login and HTTPS come from their own options and
  // the mode.
  TUploadTarget target{url.Host, url.Path, static_cast<uint16_t>(options_.WebPort()), options_.WebUserID(),
                       options_.WebPassword(), mode == wmHttps};
  SetUploadProxy(options_.ProxyHost(), options_.ProxyPort());
  SetUploadProxyLogin(options_.ProxyUserID(), options_.ProxyPassword());
  std::vector<std::string> names;
  // Each file goes under the name that SentCopyFileName gives for it.
  for (const std::string& path : attachments_) names.push_back(SentCopyFileName(path));
  std::string answer;
  int code = 0;
  if (mode == wmFtp) {
    code = FtpUploadFiles(target, answer, UploadProgress, names, attachments_);
  } else {
    std::vector<std::string> fields;
    if (events_.CustomWebFields) events_.CustomWebFields(fields);
    code = HttpUploadFiles(target, answer, UploadProgress, fields, names, attachments_);
  }
  CloseSendProgressDialog();
  // Code 0 means the upload succeeded.
  if (code == 0) return true;
  static const TDeliveryWarningCode codes[] = {TDeliveryWarningCode::WebHTTP, TDeliveryWarningCode::WebHTTPS,
                                               TDeliveryWarningCode::WebFTP};
  static const char* protocols[] = {"HTTP", "HTTPS", "FTP"};
  // Indexed by mode - 1: wmHttp 1 gives HTTP, wmHttps 2 gives HTTPS, wmFtp 3 gives FTP.
  ReportDeliveryWarning(codes[mode - 1], UploadErrorText(protocols[mode - 1], code, answer));
  return false;
}

void TReportDelivery::TellResult(bool success) const {
  const UINT style = MB_OK | MB_TASKMODAL | MB_TOPMOST | MB_SERVICE_NOTIFICATION |
                     (success ? MB_ICONINFORMATION : MB_ICONERROR);
  MessageBoxA(nullptr, DeliveryText(success ? SentText : NotSentText).c_str(), DeliveryText(InformationCaption).c_str(),
              style);
}

void TReportDelivery::KeepFailedArchive() {
  // Nothing is kept when no archive exists, for example because no file was attached or the
  // archive was deleted as incomplete.
  if (!FileExists(files_.Archive)) return;
  const std::string timeStamp = FormatDateTime("yyyymmddhhnnss", report_.StartTime);
  std::string decoration;
  // The computer name comes before the time, each preceded by "__"; with both options off the
  // decoration is empty.
  if (options_.SendOptions() & soFileNamesWithComputer) decoration += "__" + FileSafeComputerName(LocalComputerName());
  if (options_.SendOptions() & soFileNamesWithTime) decoration += "__" + timeStamp;
  const std::string folder = KeptArchiveFolder(options_);
  keptArchive_ = KeepArchive(files_.Archive, folder, decoration, timeStamp);
  // What the server said goes with the archive (the warning's box shows only its end);
  // a text left there without its archive is not this one's.
  if (!keptArchive_.empty()) {
    const std::string transcript = KeptTranscriptName(keptArchive_);
    if (LastDeliveryTranscript().empty())
      DeleteFileA(transcript.c_str());
    else
      WriteFileBytes(transcript, LastDeliveryTranscript());
  }
  // Pruning runs even when KeepArchive kept nothing.
  PruneKeptArchives(folder);
}

void TReportDelivery::RemoveFiles(bool withArchive) const {
  if (withArchive) DeleteIfNamed(files_.Archive);
  DeleteIfNamed(files_.XmlExport);
  // A CGI program keeps its HTML page.
  if (!RunsAsCgiProgram()) DeleteIfNamed(files_.HtmlPage);
  DeleteIfNamed(files_.ReportCopy);
  // Only an empty folder is removed, so a folder that still holds files stays.
  if (!files_.Folder.empty()) RemoveDirectoryA(files_.Folder.c_str());
}
