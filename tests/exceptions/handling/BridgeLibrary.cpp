// A library built with the component, loaded by BridgeProgram.exe (which carries the
// component too): its component runs in forwarding mode. It registers two handler records
// and a global handler that note, in the library's trace, the events they receive, and
// add a line to the custom data; asked to, the first record stops the handling. Asked to,
// it gives up the program's options for its own (behaviour bit 0x08 cleared). Its option
// block is protected: the second record gives the password unless told to withhold it.
// The custom button closes the dialog at its second click.
#include <windows.h>

#include <string>

#include "capture/FreezeThread.h"
#include "capture/ObjectValidity.h"
#include "capture/VeltrixLogList.h"
#include "handling/ExceptionLog.h"
#include "io/StringList.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/ModuleTable.h"
#include "rt/RuntimeModule.h"
#include "rt/StandardErrors.h"

namespace {

// The password the library's option block was built with (CMakeLists.txt).
constexpr char kBlockPassword[] = "bridge-library-secret";

std::string trace;
bool stopHandling = false;
bool withholdPassword = false;
int buttonClicks = 0;
TVeltrixEventHandlers first, second;

void NoteNotify(void* context, const TVeltrixExceptionRecord& record, bool& handle) {
  trace += static_cast<const char*>(context);
  trace += "(" + ThrownObjectAt(record.ExceptionObject).ClassName() + ") ";
  if (stopHandling && context == first.ExceptionNotify.Context) handle = false;
}

void AddLibraryData(void*, const TVeltrixExceptionRecord&, TStringList& lines) { lines.Add("LibraryData=from the library"); }

void GivePassword(void*, const TVeltrixExceptionRecord&, std::string& password) {
  if (!withholdPassword) password = kBlockPassword;
}

void CloseAtSecondClick(void*, const TVeltrixExceptionRecord&, bool& close) {
  trace += "library button ";
  close = ++buttonClicks == 2;
}

void RegisterHandlers() {
  first.ExceptionNotify = {NoteNotify, const_cast<char*>("library record 1")};
  second.ExceptionNotify = {NoteNotify, const_cast<char*>("library record 2")};
  second.CustomDataRequest = {AddLibraryData, nullptr};
  second.PasswordRequest = {GivePassword, nullptr};
  second.CustomButtonClick = {CloseAtSecondClick, nullptr};
  GlobalEventHandlers.ExceptionNotify = {NoteNotify, const_cast<char*>("library global")};
  RegisterEventHandlers(first);
  RegisterEventHandlers(second);
}

[[gnu::noinline]] void RaiseInTheLibrary() { throw EConvertError("'30.02.' is not a valid date"); }

// noipa: the write is not known to fault, so it stays in the code.
[[gnu::noipa]] void FaultInTheLibrary(int* nowhere) { *nowhere = 1; }

DWORD WINAPI RaiseUnhandled(void* fault) {
  if (fault) FaultInTheLibrary(nullptr);
  RaiseInTheLibrary();
  return 0;
}

void RunRaisingThread(void* fault) {
  HANDLE thread = CreateThread(nullptr, 0, RaiseUnhandled, fault, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

}  // namespace

extern "C" __declspec(dllexport) void RaiseInLibraryThread() { RunRaisingThread(nullptr); }
extern "C" __declspec(dllexport) void FaultInLibraryThread() { RunRaisingThread(&trace); }

extern "C" __declspec(dllexport) void StopHandling() { stopHandling = true; }
extern "C" __declspec(dllexport) void WithholdPassword() { withholdPassword = true; }

extern "C" __declspec(dllexport) void UseOwnOptions() {
  TVeltrixModuleOptions& options = *CurrentVeltrixLogOptions();
  options.SetBehaviourOptions(options.BehaviourOptions() & ~boUseMainModuleOptions);
  options.Changed();  // published for the program's component
}

// Switches the library's freeze watchdog on, with the program's options taken or not, and
// tells whether it runs.
extern "C" __declspec(dllexport) bool WatchForFreezes(bool programOptions) {
  TVeltrixModuleOptions& options = *CurrentVeltrixLogOptions();
  options.SetFreezeActivate(false);
  const uint16_t others = options.BehaviourOptions() & ~boUseMainModuleOptions;
  options.SetBehaviourOptions(programOptions ? others | boUseMainModuleOptions : others);
  options.SetFreezeActivate(true);
  return FreezeThreadRunning();
}

extern "C" __declspec(dllexport) const char* LibraryTrace() { return trace.c_str(); }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    ProgramModules().Add("Runtime", InitializeRuntime, FinalizeRuntime);
    AddComponentModules(ProgramModules());
    ProgramModules().Initialize();
    RegisterHandlers();
  } else if (reason == DLL_PROCESS_DETACH) {
    ProgramModules().Finalize();
  }
  return TRUE;
}
