/*
 * Sends an error report through the user's mail program, either by Simple MAPI or by starting the
 * program registered for "mailto:" links. SendMapiMail loads the client's MAPI library, logs on,
 * builds a TMapiMessage that owns every text its descriptors point at, sends and logs off. Results
 * map to TMapiResult, and failures become delivery warnings. The mailto path builds one command
 * line from the registered template, cutting the percent-encoded body to fit MailtoCommandLimit,
 * then starts the program and waits for it to end.
 */
#include "delivery/MailClient.h"

#include <windows.h>
#include <mapi.h>

#include <memory>

#include "capture/EngineSystem.h"
#include "delivery/CopyFileName.h"
#include "delivery/DeliveryWarning.h"
#include "delivery/FileBytes.h"
#include "delivery/MimeMessage.h"
#include "delivery/SmtpSender.h"
#include "delivery/WebUrl.h"
#include "io/SystemErrorText.h"
#include "options/HostServices.h"
#include "options/RegistryAccess.h"
#include "rt/ExceptProc.h"

namespace {

constexpr size_t MaxMapiFiles = 32;
constexpr size_t MapiNameLength = 256;
constexpr char CutNotice[] = "\r\n\r\n[The report was cut to fit the mail program's command line.]";

std::string MailClientLibraryPath() {
  // HKEY_CURRENT_USER is read before HKEY_LOCAL_MACHINE. A root counts only when both its client
  // name, the key's default value, and that client's DLLPath are set.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    const std::string client = ReadRegistryString(root, "SOFTWARE\\Clients\\Mail", "");
    const std::string path = ReadRegistryString(root, "SOFTWARE\\Clients\\Mail\\" + client, "DLLPath");
    if (!client.empty() && !path.empty()) return ExpandEnvVars(path);
  }
  return {};
}

HMODULE LoadMapiLibrary() {
  const std::string path = MailClientLibraryPath();
  HMODULE library = path.empty() ? nullptr : LoadLibraryA(path.c_str());
  // When no library is registered, or the registered one fails to load, mapi32.dll is loaded
  // instead.
  return library ? library : LoadLibraryA("mapi32.dll");
}

template <class Function>
Function* Entry(HMODULE library, const char* name) {
  // The result of GetProcAddress is cast through void* to the typed function pointer; it is
  // nullptr when the export is missing.
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

struct TLibrary {
  HMODULE Handle;
  // Frees the library when SendMapiMail returns. Being declared first there, it outlives every
  // call made through the loaded functions.
  ~TLibrary() {
    if (Handle) FreeLibrary(Handle);
  }
};

// The descriptors and the texts they point at.
class TMapiMessage {
 public:
  // The object must stay where it was built, because message_ and the descriptors hold pointers
  // into its own strings.
  TMapiMessage(const std::string& subject, const std::string& body, const std::vector<std::string>& recipients,
               const std::vector<std::string>& files)
      : subject_(CleanHeaderValue(subject)), body_(body) {
    // Names and addresses are each cut to 256 characters, the address after "SMTP:" has been
    // added.
    for (const std::string& recipient : recipients) {
      names_.push_back(recipient.substr(0, MapiNameLength));
      addresses_.push_back(("SMTP:" + recipient).substr(0, MapiNameLength));
    }
    // The descriptors are built in a second loop, after names_ and addresses_ are complete.
    // Growing those vectors moves their strings, which can change where a short string keeps its
    // characters.
    for (size_t index = 0; index < recipients.size(); ++index)
      recipients_.push_back({0, MAPI_TO, names_[index].data(), addresses_[index].data(), 0, nullptr});
    for (const std::string& file : files) {
      // Files past the 32nd are dropped.
      if (paths_.size() == MaxMapiFiles) break;
      paths_.push_back(file);
      fileNames_.push_back(SentCopyFileName(file));
    }
    for (size_t index = 0; index < paths_.size(); ++index)
      files_.push_back({0, 0, 0xFFFFFFFF, paths_[index].data(), fileNames_[index].data(), nullptr});
    // An empty file list is passed as nullptr with a count of zero.
    message_ = {0, subject_.data(), body_.data(), nullptr, nullptr, nullptr, 0, nullptr,
                static_cast<ULONG>(recipients_.size()), recipients_.data(), static_cast<ULONG>(files_.size()),
                files_.empty() ? nullptr : files_.data()};
  }
  MapiMessage* Message() { return &message_; }

 private:
  std::string subject_, body_;
  std::vector<std::string> names_, addresses_, paths_, fileNames_;
  std::vector<MapiRecipDesc> recipients_;
  std::vector<MapiFileDesc> files_;
  MapiMessage message_{};
};

// Returns the percent-encoded text when it fits in room. Otherwise it encodes character by
// character and keeps whole pieces while they and the cut notice still fit, so no escape is ever
// split. When room is smaller than the notice, only the notice is returned, and it is then longer
// than room.
std::string EncodedBodyWithin(const std::string& text, size_t room) {
  std::string encoded = EncodeMailtoText(text);
  if (encoded.size() <= room) return encoded;
  const std::string notice = EncodeMailtoText(CutNotice);
  std::string cut;
  for (char c : text) {
    const std::string piece = EncodeMailtoText(std::string(1, c));
    if (cut.size() + piece.size() + notice.size() > room) break;
    cut += piece;
  }
  return cut + notice;
}

}  // namespace

TMapiResult SendMapiMail(const std::string& recipients, const std::string& subject, const std::string& body,
                         const std::vector<std::string>& attachments, const std::vector<std::string>& extraPaths,
                         bool showDialog) {
  const TLibrary library{LoadMapiLibrary()};
  if (!library.Handle) {
    ReportDeliveryWarning(TDeliveryWarningCode::EmailMAPI, "Cannot open the MAPI dll.");
    return TMapiResult::Failed;
  }
  auto* logon = Entry<MAPILOGON>(library.Handle, "MAPILogon");
  auto* logoff = Entry<MAPILOGOFF>(library.Handle, "MAPILogoff");
  auto* sendMail = Entry<MAPISENDMAIL>(library.Handle, "MAPISendMail");
  if (!logon || !logoff || !sendMail) {
    ReportDeliveryWarning(TDeliveryWarningCode::EmailMAPI, "Cannot found the MAPI functions.");
    return TMapiResult::Failed;
  }
  // This process's main window is passed as the parent only when running on the main thread; other
  // threads pass none.
  const HWND parent = GetCurrentThreadId() == MainThreadID() ? FindProcessMainWindow(GetCurrentProcessId()) : nullptr;
  const auto uiParam = reinterpret_cast<ULONG_PTR>(parent);
  LHANDLE session = 0;
  if (logon(uiParam, nullptr, nullptr, MAPI_LOGON_UI, 0, &session) != SUCCESS_SUCCESS) {
    ReportDeliveryWarning(TDeliveryWarningCode::EmailMAPI, "Cannot LogOn into the MAPI service.");
    return TMapiResult::Failed;
  }
  // Extra paths come before the attachments. Each path is expanded, and empty paths or files that
  // do not exist are skipped.
  std::vector<std::string> files;
  for (const auto* list : {&extraPaths, &attachments})
    for (const std::string& path : *list)
      if (!path.empty() && FileExists(ExpandEnvVars(path))) files.push_back(ExpandEnvVars(path));
  TMapiMessage message(ExpandEnvVars(subject), ExpandEnvVars(body), SplitRecipients(recipients), files);
  const ULONG result = sendMail(session, uiParam, message.Message(), showDialog ? MAPI_LOGON_UI | MAPI_DIALOG : MAPI_LOGON_UI, 0);
  // Logoff happens whatever the send returned.
  logoff(session, uiParam, 0, 0);
  if (result == SUCCESS_SUCCESS) return TMapiResult::Sent;
  // A cancel by the user is not a failure and raises no warning.
  if (result == MAPI_USER_ABORT) return TMapiResult::Cancelled;
  ReportDeliveryWarning(TDeliveryWarningCode::EmailMAPI, "Cannot send the MAPI message.");
  return TMapiResult::Failed;
}

TMapiResult SendMapiMailText(const std::string& recipients, const std::string& subject, const std::string& body,
                             const std::string& attachments, bool showDialog) {
  return SendMapiMail(recipients, subject, body, SplitRecipients(attachments), {}, showDialog);
}

std::string MailtoCommandLine(const std::string& commandTemplate, const std::string& recipients,
                              const std::string& subject, const std::string& body, const std::string& reportText) {
  const std::string head = "mailto:" + recipients + "?Subject=" + EncodeMailtoText(subject) + "&Body=";
  size_t uses = 0;
  // Counts the "%1" markers; each one later receives the whole link.
  for (size_t at = commandTemplate.find("%1"); at != std::string::npos; at = commandTemplate.find("%1", at + 2)) ++uses;
  // For the template `mail "%1"` (9 bytes), one use and a head of 40 bytes: fixed = 9 - 2 + 40 =
  // 47, so the body gets 32000 - 47 = 31953 encoded bytes. With two markers, each gets half of
  // what remains.
  const size_t fixed = commandTemplate.size() - 2 * uses + uses * head.size();
  // With no marker the link is not used at all. A template at or over the limit leaves room 0, so
  // the body becomes only the cut notice.
  const size_t room = uses == 0 || fixed >= MailtoCommandLimit ? 0 : (MailtoCommandLimit - fixed) / uses;
  const std::string link = head + EncodedBodyWithin(body + "\r\n\r\n\r\n" + reportText, room);
  std::string command;
  size_t start = 0;
  // The text between markers is copied, each marker is replaced by the link, and the rest after
  // the last marker is appended.
  for (size_t at; (at = commandTemplate.find("%1", start)) != std::string::npos; start = at + 2)
    command += commandTemplate.substr(start, at - start) + link;
  return command + commandTemplate.substr(start);
}

bool SendMailtoMessage(const std::string& recipients, const std::string& subject, const std::string& body,
                       const std::string& reportText) {
  // The default command of the "mailto" key under HKEY_CLASSES_ROOT, with environment variables
  // expanded.
  const std::string commandTemplate =
      ExpandEnvVars(ReadRegistryString(HKEY_CLASSES_ROOT, "\\mailto\\shell\\open\\command", ""));
  // The command is not const because CreateProcessA is given a writable command-line buffer.
  std::string command = MailtoCommandLine(commandTemplate, CleanHeaderValue(recipients), ExpandEnvVars(subject),
                                          ExpandEnvVars(body), reportText);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWMAXIMIZED;
  PROCESS_INFORMATION process{};
  // An empty command counts as a failed start, and the warning carries the text for GetLastError.
  if (command.empty() || !CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE,
                                         CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                                         &process)) {
    ReportDeliveryWarning(TDeliveryWarningCode::EmailShell, SystemErrorText(GetLastError()));
    return false;
  }
  // Waits up to 10 seconds for the program to be ready for input. If it still runs 2 seconds
  // later, its main window is made topmost.
  WaitForInputIdle(process.hProcess, 10000);
  if (WaitForSingleObject(process.hProcess, 2000) == WAIT_TIMEOUT) {
    if (const HWND window = FindProcessMainWindow(process.dwProcessId))
      SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  DWORD exitCode = 0;
  // True only when the wait ends and the exit code can be read; the exit code itself is not
  // checked.
  const bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ended;
}
