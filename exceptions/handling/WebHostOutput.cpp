/*
 * Connects the exception handling to web-server hosts. Starting installs the host hooks and routes
 * their warnings to the internal warning, and stopping removes both. A report is written as an
 * HTML error page from within the raising thread.
 */
#include "handling/WebHostOutput.h"

#include "capture/Dispatcher.h"
#include "capture/InternalWarning.h"
#include "webhost/HtmlErrorPage.h"
#include "webhost/WebErrorPage.h"
#include "webhost/WebHostHooks.h"

void StartWebHostOutput(HMODULE module) {
  WebHostWarningProc = [](const std::string& text) { ReportInternalWarning(TVeltrixLogErrorCode::eeShowError, text); };
  InstallWebHostHooks(module);
}

void StopWebHostOutput() {
  RemoveWebHostHooks();
  WebHostWarningProc = nullptr;
}

bool WriteWebOutput(const TVeltrixModuleOptions& options, const std::string& text) {
  const std::string page = BuildHtmlErrorPage(options, text, true);
  bool written = false;
  // written starts false and only the lambda sets it, so it stays false unless the page write ran
  // and succeeded.
  RunInRaisingThread([&] { written = WriteWebErrorPage(page); });
  return written;
}
