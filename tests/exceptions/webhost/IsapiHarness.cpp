// An ISAPI extension carrying the web host's part of the component, for IsapiHostTest:
// each request writes a page of its own; the request "fail" then sends the error page
// of a report whose message carries markup.
#include <windows.h>
#include <httpext.h>

#include <cstring>
#include <memory>

#include "capture/CodeHooking.h"
#include "capture/ComponentState.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/ReportFileNames.h"
#include "webhost/HtmlErrorPage.h"
#include "webhost/WebErrorPage.h"
#include "webhost/WebHostDetection.h"
#include "webhost/WebHostHooks.h"

namespace {

std::unique_ptr<TVeltrixModuleOptions> options;

HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<const char*>(&ThisModule), &module);
  return module;
}

}  // namespace

extern "C" {

__declspec(dllexport) void HarnessStart() {
  options = TVeltrixModuleOptions::Create("", false);
  RunningModuleOptions = options.get();
  HookInit();
  InstallWebHostHooks(ThisModule());
  ComponentActive = true;
}

__declspec(dllexport) void HarnessStop() {
  ComponentActive = false;
  RemoveWebHostHooks();
  HookDone();
  RunningModuleOptions = nullptr;
}

__declspec(dllexport) DWORD WINAPI HttpExtensionProc(EXTENSION_CONTROL_BLOCK* block) {
  // Only the first part is sent: what follows it is no part of the page.
  char page[] = "<p>served</p><p>not sent</p>";
  DWORD size = 13;
  block->WriteClient(block->ConnID, page, &size, 0);
  if (std::strcmp(block->lpszQueryString, "fail") == 0)
    WriteWebErrorPage(BuildHtmlErrorPage(*options, "Fault in <script>alert(1)</script>", false));
  return HSE_STATUS_SUCCESS;
}

__declspec(dllexport) const char* HarnessLastPage() { return LastHTMLPage.c_str(); }
__declspec(dllexport) BOOL HarnessIsIsapi() { return IsIsapiApplication() && !CanShowDialogs(); }
__declspec(dllexport) BOOL HarnessHasServerECB() { return ServerECB != nullptr; }

}  // extern "C"
