/*
 * Names the files a report makes, inside a temporary folder owned by this process and module, and
 * keeps copies of the last web page. Each name is worked out again from the options on every call,
 * and an empty name means the file is not made. Writers create the folder when they need it. At
 * exit a static object deletes the page copy and removes the folder, which only succeeds when it
 * is empty. The attachment list, the XML log copy and the page load and store are built on these
 * names.
 */
#include "reports/ReportFileNames.h"

#include <windows.h>

#include "capture/VeltrixEvents.h"
#include "options/FileAccess.h"
#include "io/FileStream.h"
#include "io/StringList.h"
#include "options/FileNameParts.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/CopyFileNames.h"
#include "reports/LogFile.h"
#include "reports/LogManager.h"
#include "rt/NumberText.h"
#include "rt/RemadeAfterExit.h"

bool ScreenshotTaken = false;
std::string LastHTMLPage;
const TRemadeAfterExit lastHTMLPageRemade(LastHTMLPage);

namespace {

// Returns the handle of the module that contains this code, which is a library when the code runs
// in one. The unchanged refcount flag means no FreeLibrary is needed.
uint32_t OwnModuleHandle() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&OwnModuleHandle), &module);
  return reinterpret_cast<uint32_t>(module);
}

std::string ReportFolderPath() {
  // The process id and the module handle, both in hex, keep apart two processes, and two modules
  // within one process, that report at the same moment.
  return GetTemporaryFolder() + "Veltrix" + IntToHex(GetCurrentProcessId(), 8) + IntToHex(OwnModuleHandle(), 8);
}

constexpr char kLastHtmlPageName[] = "LastHTMLPage.html";

// The folder goes with the process, with the copy of a web program's last page that it
// kept there; whatever else a clean-up left in it stays. Process ids come again, so a
// folder left behind would be a later process's folder.
struct TReportFolderCleanup {
  // Runs during static destruction. RemoveDirectoryA fails on a folder that is not empty, so any
  // other files left there keep the folder.
  ~TReportFolderCleanup() {
    DeleteFileA((ReportTempFolder() + kLastHtmlPageName).c_str());
    RemoveReportTempFolder();
  }
} reportFolderCleanup;

std::string InTemporaryFolderIf(bool condition, const std::string& name) {
  return condition ? ReportTempFolder() + name : std::string();
}

}  // namespace

std::string ReportTempFolder() { return ReportFolderPath() + "\\"; }

void CreateReportTempFolder() { CreateDirectoryA(ReportFolderPath().c_str(), nullptr); }

void RemoveReportTempFolder() { RemoveDirectoryA(ReportFolderPath().c_str()); }

// Only the file part of the expanded log name is kept and placed in the report folder.
std::string TempLogFileName(const TVeltrixModuleOptions& options) {
  return ReportTempFolder() + ExtractFileName(ExpandedLogFileName(options));
}

std::string ZipFileName() { return ReportTempFolder() + "BugReport.zip"; }

std::string ScreenshotFileName(const TVeltrixModuleOptions& options) {
  return InTemporaryFolderIf(options.SendOptions() & soAttachScreenshot, "Screenshot.png");
}

// Empty until a save has succeeded, even when the options ask for a screenshot.
std::string TakenScreenshotFileName(const TVeltrixModuleOptions& options) {
  return ScreenshotTaken ? ScreenshotFileName(options) : std::string();
}

std::string LastHtmlPageFileName(const TVeltrixModuleOptions& options) {
  return InTemporaryFolderIf(options.SendOptions() & soAttachLastHTMLPage, kLastHtmlPageName);
}

std::string SentHtmlPageFileName(const TVeltrixModuleOptions& options) {
  return LastHTMLPage.empty() ? std::string() : LastHtmlPageFileName(options);
}

std::string XmlLogFileName(const TVeltrixModuleOptions& options) {
  return InTemporaryFolderIf(options.SendOptions() & soAttachXMLLog,
                             ChangeFileExt(ExtractFileName(ExpandedLogFileName(options)), ".xml"));
}

// Lies in the temporary folder itself, not in the report folder, so the folder's clean-up does not
// touch it.
std::string DumpFileName(uint32_t moduleHandle) {
  return GetTemporaryFolder() + IntToHex(GetCurrentProcessId(), 8) + IntToHex(moduleHandle, 8) + ".bin";
}

void BuildAttachmentList(const TVeltrixModuleOptions& options, bool forMail, TStringList& list) {
  // The list is cleared first. Extra files come from splitting the options' list on ";", and then
  // only non-empty names are added.
  list.Clear();
  SplitToList(options.AttachedFiles(), list, ";");
  if (!(forMail && options.ReportInBody())) list.Add(TempLogFileName(options));
  for (const std::string& name : {TakenScreenshotFileName(options), SentHtmlPageFileName(options), XmlLogFileName(options)})
    if (!name.empty()) list.Add(name);
}

void WriteLogCopy(const TVeltrixModuleOptions& options) {
  const std::string xmlName = XmlLogFileName(options);
  // Nothing is written when the options do not ask for the XML copy.
  if (xmlName.empty()) return;
  TLogFile copy(TempLogFileName(options), true);
  copy.SetPassword(CurrentPassword());
  copy.SaveAsXML(xmlName);
}

void SaveLastHtmlPage(const TVeltrixModuleOptions& options, const std::string& text) {
  const std::string name = LastHtmlPageFileName(options);
  if (name.empty()) return;
  // The folder is created here because the writer is the one who creates it.
  CreateReportTempFolder();
  try {
    // fmCreate replaces any page kept earlier.
    TFileStream(name, fmCreate).WriteText(text);
  } catch (...) {
    // the page is a courtesy copy
  }
}

void AppendLastHtmlPage(const TVeltrixModuleOptions& options, const std::string& text) {
  const std::string name = LastHtmlPageFileName(options);
  if (name.empty()) return;
  CreateReportTempFolder();
  try {
    // An existing page is opened without denying sharing and written at its end; a missing one is
    // created.
    TFileStream file(name, FileExists(name) ? fmOpenWrite | fmShareDenyNone : fmCreate);
    file.Seek(0, SeekOrigin::End);
    file.WriteText(text);
  } catch (...) {
    // the page is a courtesy copy
  }
}

std::string LoadTextFile(const std::string& fileName) {
  if (fileName.empty() || !FileExists(fileName)) return {};
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    std::string text(static_cast<size_t>(file.Size()), '\0');
    // Reading is skipped for an empty file. Any failure to open or read returns an empty text.
    if (!text.empty()) file.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
    return text;
  } catch (...) {
    return {};
  }
}
