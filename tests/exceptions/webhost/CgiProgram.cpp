// A CGI program built with the component, for the real-server test: its request fails
// with an exception that nothing handles, whose message carries markup. The component
// answers the browser with its error page: the whole report, or with the argument
// "message" (no dialog type) the message alone. Built with windows (WinCgiProgram), it
// answers a WinCGI request the same way, in the request's output file.
#include <string>

#include "capture/ComponentState.h"
#include "handling/ExceptionLog.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/ModuleTable.h"
#include "rt/RuntimeModule.h"
#include "rt/StandardErrors.h"

namespace {

[[gnu::noinline]] void ServeRequest() { throw EConvertError("Disk <script>alert(\"full\")</script> & gone"); }

}  // namespace

int main(int argc, char** argv) {
  ProgramModules().Add("Runtime", InitializeRuntime, FinalizeRuntime);
  AddComponentModules(ProgramModules());
  ProgramModules().Initialize();
  if (RunningModuleOptions && argc > 1 && std::string(argv[1]) == "message")
    RunningModuleOptions->SetExceptionDialogType(0);
  ServeRequest();
  Halt(0);
}
