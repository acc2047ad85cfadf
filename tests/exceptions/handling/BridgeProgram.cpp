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
//   withheld  as library, the library's handlers withholding its option block's password
//   programpassword  as withheld, a handler of the program giving the password
//   button    (window build) as library; the dialog, with its custom button shown, gets
//             two clicks on that button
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
constexpr int kCustomButton = 1002;  // of the classic dialog, the one the options choose
std::string trace;
bool skipOutput = false;
bool givePassword = false;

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

void GiveLibraryPassword(void*, const TVeltrixExceptionRecord&, std::string& password) {
  if (givePassword) password = "bridge-library-secret";
}

// The close flag as the handlers before this one left it.
void NoteButton(void*, const TVeltrixExceptionRecord&, bool& close) { trace += close ? "button(close) " : "button "; }

TVeltrixEventHandlers first, second;

void RegisterHandlers() {
  first.ExceptionNotify = {NoteNotify, const_cast<char*>("program record 1")};
  first.CustomDataRequest = {AddProgramData, nullptr};
  first.ExceptionActionNotify = {NoteAction, nullptr};
  first.PasswordRequest = {GiveLibraryPassword, nullptr};
  first.CustomButtonClick = {NoteButton, nullptr};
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

BOOL CALLBACK TakeOwnDialog(HWND window, LPARAM found) {
  DWORD process = 0;
  char className[16] = {};
  GetWindowThreadProcessId(window, &process);
  GetClassNameA(window, className, sizeof className);
  if (process != GetCurrentProcessId() || std::string(className) != "#32770" || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

HWND OwnDialog() {
  HWND found = nullptr;
  EnumWindows(TakeOwnDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Clicks the dialog's custom button twice, once the dialog shows (10 s at most) and is drawn,
// and prints whether the dialog stayed open after each click; closes it when it did.
DWORD WINAPI ClickCustomButtonTwice(void*) {
  HWND dialog = nullptr;
  for (int wait = 0; wait < 1000 && !dialog; ++wait) {
    Sleep(10);
    dialog = OwnDialog();
  }
  if (!dialog) return 1;
  // A dialog closed before its first paint counts as not shown: its message would come
  // again in a box that nobody here answers.
  for (int wait = 0; wait < 6000 && GetUpdateRect(dialog, nullptr, FALSE); ++wait) Sleep(10);
  SendMessageA(GetDlgItem(dialog, kCustomButton), BM_CLICK, 0, 0);
  std::printf("dialog after the first click: %s\n", IsWindowVisible(dialog) ? "open" : "closed");
  SendMessageA(GetDlgItem(dialog, kCustomButton), BM_CLICK, 0, 0);
  const bool open = IsWindow(dialog) && IsWindowVisible(dialog);
  std::printf("dialog after the second click: %s\n", open ? "open" : "closed");
  if (open) SendMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);  // the program ends all the same
  return 0;
}

void RaiseInLibraryWithTheCustomButtonClicked(void (*raiseInLibrary)()) {
  RunningModuleOptions->SetDialogOptions(RunningModuleOptions->DialogOptions() | doShowHelp);
  HANDLE clicker = CreateThread(nullptr, 0, ClickCustomButtonTwice, nullptr, 0, nullptr);
  raiseInLibrary();
  WaitForSingleObject(clicker, INFINITE);
  CloseHandle(clicker);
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
  if (mode == "withheld" || mode == "programpassword")
    reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(library, "WithholdPassword")))();
  skipOutput = mode == "skip";
  givePassword = mode == "programpassword";
  const auto raiseInLibrary = reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(library, "RaiseInLibraryThread")));
  if (mode == "library" || mode == "stop" || mode == "skip" || mode == "withheld" || mode == "programpassword") {
    raiseInLibrary();
  } else if (mode == "button") {
    RaiseInLibraryWithTheCustomButtonClicked(raiseInLibrary);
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
