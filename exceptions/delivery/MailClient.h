#pragma once
#include <string>
#include <vector>

// E-mail through the user's own mail program: its Simple MAPI library first, else the
// program registered for "mailto:" links.

enum class TMapiResult { Sent, Cancelled, Failed };

// Sends through the default mail client's Simple MAPI library (mapi32.dll when none is
// registered) with the extra paths and the attachment list as files (at most 32). With
// `showDialog` the client shows its own send dialog. Failures become warnings.
TMapiResult SendMapiMail(const std::string& recipients, const std::string& subject, const std::string& body,
                         const std::vector<std::string>& attachments, const std::vector<std::string>& extraPaths,
                         bool showDialog);

// The same with the attachments given as one text of paths separated by "," or ";" (the
// internal-failure report's form).
TMapiResult SendMapiMailText(const std::string& recipients, const std::string& subject, const std::string& body,
                             const std::string& attachments, bool showDialog);

// The longest command line the mailto program is started with; a longer body is cut and
// says so.
constexpr size_t MailtoCommandLimit = 32000;

// The command line for the registered template: every "%1" replaced by the mailto link
// (subject and body + three line ends + report, percent-encoded).
std::string MailtoCommandLine(const std::string& commandTemplate, const std::string& recipients,
                              const std::string& subject, const std::string& body, const std::string& reportText);

// Starts the mailto program with the message and waits until it ends. True when it could
// be started and waited for: the message is then in the user's hands, not yet sent.
bool SendMailtoMessage(const std::string& recipients, const std::string& subject, const std::string& body,
                       const std::string& reportText);
