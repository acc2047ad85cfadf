#include "handling/LogVersionReset.h"

#include <windows.h>

#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/LogManager.h"

namespace {

// The application version (item 1.3) of the log's last report; empty when it has none.
std::string LastReportVersion(const TVeltrixModuleOptions& options, std::string& fileName) {
  OpenLogFile(options);
  fileName = CurrentLog->FileName();
  const std::string version = CurrentLog->Count() ? CurrentLog->GetFieldValue("1.3", CurrentLog->Count() - 1) : "";
  CloseLogFile();
  return version;
}

}  // namespace

void StartNewLogOnNewVersion(const TVeltrixModuleOptions& options, const std::string& programVersion) {
  if (!(options.LogOptions() & loDeleteOnNewVersion)) return;
  std::string fileName;
  const std::string logged = LastReportVersion(options, fileName);
  if (logged.empty() || logged == programVersion) return;
  // The file read is the one deleted: the log may live in the fallback folder.
  DeleteFileA(fileName.c_str());
  IsDuplicateReport = false;
}
