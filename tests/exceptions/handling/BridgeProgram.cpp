// A console program built with the component that loads BridgeLibrary.dll (built with
// the component as well) and meets an exception the way the mode says:
//   library   the library raises an exception no handler takes, in a thread of its own
//   stop      the same, and a handler of the library stops the handling
//   fault     the library's thread writes through a null pointer
//   skip      as library, and a handler of the program skips the output (action 0)
//   handled   the program catches its own exception, and the options report handled ones
//   own       the program does the same in a thread of its own
//   filtered  the program drops its exceptions of that class by a filter set at run
//             time; then the library raises one, and the program one of its own
//   ownoptions  as filtered, the library using its own options, not the program's
//   watchdog  the library switches its freeze watchdog on, with the program's options
//             taken, then with its own
// The report goes to standard output; then the program prints the traces of its own
// handlers and of the library's, "goes on" and unloads the library.
#include <windows.h>

#include <cstdio>
#include <string>

#include "capture/ComponentState.h"
#include "capture/VeltrixLogList.h"
#include "handling/ExceptionLog.h"
#include "io/StringList.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/ModuleTable.h"
#include "rt/RuntimeModule.h"
#include "rt/StandardErrors.h"

namespace {

constexpr size_t kCustomDataField = 47;
std::string trace;
bool skipOutput = false;

void NoteNotify(void* context, const TVeltrixExceptionRecord&, bool&) {
  trace += static_cast<const char*>(context);
  trace += " ";
}

// The handling's steps as the action event tells them.
void NoteAction(void*, const TVeltrixExceptionRecord&, int action, bool& continueStep) {
  trace += "action " + std::to_string(action) + " ";
  if (skipOutput && action == 0) continueStep = false;
}

void AddProgramData(void*, const TVeltrixExceptionRecord&, TStringList& lines) { lines.Add("ProgramData=from the program"); }

TVeltrixEventHandlers first, second;

void RegisterHandlers() {
  first.ExceptionNotify = {NoteNotify, const_cast<char*>("program record 1")};
  first.CustomDataRequest = {AddProgramData, nullptr};
  first.ExceptionActionNotify = {NoteAction, nullptr};
  second.ExceptionNotify = {NoteNotify, const_cast<char*>("program record 2")};
  second.HandledExceptionNotify = {NoteNotify, const_cast<char*>("program record 2, handled")};
  GlobalEventHandlers.ExceptionNotify = {NoteNotify, const_cast<char*>("program global")};
  RegisterEventHandlers(first);
  RegisterEventHandlers(second);
}

[[gnu::noinline]] void RaiseInTheProgram() { throw EConvertError("'31.02.' is not a valid date"); }

DWORD WINAPI RaiseUnhandled(void*) {
  RaiseInTheProgram();
  return 0;
}

void DropConversionErrors() {
  RunningModuleOptions->ExceptionsFilters().Add({true, "EConvertError", {}, 0, 1, 0, 0});
}

void RaiseInOwnThread() {
  HANDLE thread = CreateThread(nullptr, 0, RaiseUnhandled, nullptr, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

void ShowCustomData() {
  TReportFields fields = RunningModuleOptions->ReportFields();
  fields.set(kCustomDataField);
  RunningModuleOptions->SetReportFields(fields);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  ProgramModules().Add("Runtime", InitializeRuntime, FinalizeRuntime);
  AddComponentModules(ProgramModules());
  ProgramModules().Initialize();
  RegisterHandlers();
  ShowCustomData();
  HMODULE library = LoadLibraryA("BridgeLibrary.dll");
  if (!library) {
    std::printf("BridgeLibrary.dll not loaded: %lu\n", GetLastError());
    return 2;
  }
  const auto libraryTrace = reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(library, "LibraryTrace")));
  if (mode == "stop") reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(library, "StopHandling")))();
  skipOutput = mode == "skip";
  const auto raiseInLibrary = reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(library, "RaiseInLibraryThread")));
  if (mode == "library" || mode == "stop" || mode == "skip") {
    raiseInLibrary();
  } else if (mode == "filtered" || mode == "ownoptions") {
    if (mode == "ownoptions") reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(library, "UseOwnOptions")))();
    DropConversionErrors();
    raiseInLibrary();
    RaiseInOwnThread();
  } else if (mode == "handled") {
    RunningModuleOptions->SetBehaviourOptions(RunningModuleOptions->BehaviourOptions() | boReportHandledExceptions);
    try {
      RaiseInTheProgram();
    } catch (const EConvertError&) {
    }
  } else if (mode == "watchdog") {
    const auto watch = reinterpret_cast<bool (*)(bool)>(reinterpret_cast<void*>(GetProcAddress(library, "WatchForFreezes")));
    std::printf("library watchdog with the program's options: %s\n", watch(true) ? "runs" : "none");
    std::printf("library watchdog with its own options: %s\n", watch(false) ? "runs" : "none");
  } else if (mode == "fault") {
    reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(library, "FaultInLibraryThread")))();
  } else {
    RaiseInOwnThread();
  }
  std::printf("program events: %s\nlibrary events: %s\ngoes on\n", trace.c_str(), libraryTrace());
  std::fflush(stdout);
  FreeLibrary(library);
  std::printf("library unloaded\n");
  std::fflush(stdout);
  ProgramModules().Finalize();
  return 0;
}
