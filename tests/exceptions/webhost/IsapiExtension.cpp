// An ISAPI extension built with the component, for IsapiHostTest: each request writes a
// page of its own; the request "fail" then meets an exception that the extension catches
// and hands to the component, as a web framework's exception handler does, and the
// component answers the request with its error page.
#include <windows.h>
#include <httpext.h>

#include <cstring>

#include "capture/Dispatcher.h"
#include "handling/ExceptionLog.h"
#include "rt/RaiseHook.h"
#include "rt/ModuleTable.h"
#include "rt/RuntimeModule.h"
#include "rt/StandardErrors.h"
#include "rt/ThrownObject.h"

namespace {

HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<const char*>(&ThisModule), &module);
  return module;
}

[[gnu::noinline]] void FailRequest() { throw EConvertError("Fault in <script>alert(1)</script>"); }

}  // namespace

extern "C" {

__declspec(dllexport) void ExtensionStart() {
  ProgramModules().Add("Runtime", InitializeRuntime, FinalizeRuntime);
  AddComponentModules(ProgramModules());
  ProgramModules().Initialize();
}

__declspec(dllexport) void ExtensionStop() { ProgramModules().Finalize(); }

__declspec(dllexport) DWORD WINAPI HttpExtensionProc(EXTENSION_CONTROL_BLOCK* block) {
  char page[] = "<p>served</p>";
  DWORD size = sizeof page - 1;
  block->WriteClient(block->ConnID, page, &size, 0);
  if (std::strcmp(block->lpszQueryString, "fail") != 0) return HSE_STATUS_SUCCESS;
  try {
    FailRequest();
  } catch (const Exception&) {
    ExceptionManager(CaughtObject(), ExceptAddr(), TOutputChannel::Automatic, ThisModule());
  }
  return HSE_STATUS_SUCCESS;
}

}  // extern "C"
