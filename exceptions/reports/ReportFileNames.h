#pragma once
#include <cstdint>
#include <string>

class TStringList;
class TVeltrixModuleOptions;

// The files a report produces in the temporary folder, and the list of files sent with
// it. An empty name means that the file is not made.

// Set by the screenshot when it has saved its picture, and by the web host when it kept
// the last page it sent.
extern bool ScreenshotTaken;
extern std::string LastHTMLPage;

// This process's own folder (this module's, when a library carries a component of its
// own) in the system's temporary folder, with its closing "\": programs that report at
// the same moment write files of the same names, and one's clean-up must not remove or
// overwrite another's. Whoever writes there creates it; each clean-up removes it when it
// is left empty (a CGI program keeps its last page there).
std::string ReportTempFolder();
void CreateReportTempFolder();
void RemoveReportTempFolder();
std::string TempLogFileName(const TVeltrixModuleOptions& options);
std::string ZipFileName();
std::string ScreenshotFileName(const TVeltrixModuleOptions& options);
std::string TakenScreenshotFileName(const TVeltrixModuleOptions& options);
std::string LastHtmlPageFileName(const TVeltrixModuleOptions& options);
std::string SentHtmlPageFileName(const TVeltrixModuleOptions& options);
std::string XmlLogFileName(const TVeltrixModuleOptions& options);
// The cache of the main module's options for the late leak report.
std::string DumpFileName(uint32_t moduleHandle);

// The options' extra files, the log copy (unless a mail carries the report in its body),
// the screenshot, the last web page and the XML copy, in this order.
void BuildAttachmentList(const TVeltrixModuleOptions& options, bool forMail, TStringList& list);

// Writes the temporary log copy as XML, reading protected names with the password the
// password event supplied last.
void WriteLogCopy(const TVeltrixModuleOptions& options);
// Keeps the page when the options ask for it, or adds a further part to the kept page;
// failures are ignored.
void SaveLastHtmlPage(const TVeltrixModuleOptions& options, const std::string& text);
void AppendLastHtmlPage(const TVeltrixModuleOptions& options, const std::string& text);
// The file's text; empty for an empty name, a missing file or a failed read.
std::string LoadTextFile(const std::string& fileName);
