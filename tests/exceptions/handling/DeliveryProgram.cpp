// A windowed program built with the component that sends its reports, as
// delivery_program_test.py runs it. Its options come from the environment:
//   DELIVERY_SMTP_PORT    mail through the SMTP server on 127.0.0.1 at that port
//   DELIVERY_WEB_MODE     web send mode (1 HTTP upload, 6 Mantis), with DELIVERY_WEB_URL
//                         and DELIVERY_WEB_PORT (the tracker's login: reporter, "tracker pass")
//   DELIVERY_BACKGROUND   1: send in the background
//   DELIVERY_INLINE       1: the raising thread handles its exception itself
//   DELIVERY_FOLDER       the log folder (the log and kept archives)
//   DELIVERY_RECIPIENT    the mail's recipient (default dev@example.test)
// It raises an exception no handler takes in a second thread, shuts down (which waits for
// the delivery), and writes to DELIVERY_SEEN what it saw while that went on, in order:
// each status text set in the send-progress window ("progress: ..."), each message box
// ("box: caption|text", line ends as blanks), which it answers with OK, and each user
// event of the delivery ("action <n>", "error <code>", followed by " of no exception" when
// the event's record names none). Its handlers ask for one retry after the first error,
// attach "Extra.txt" from the log folder and add the web field "Build=42".
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "capture/ComponentState.h"
#include "capture/Dispatcher.h"
#include "capture/VeltrixLogList.h"
#include "handling/ExceptionLog.h"
#include "io/StringList.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/ModuleTable.h"
#include "rt/RuntimeModule.h"
#include "rt/StandardErrors.h"
#include "support/DialogWatcher.h"

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void ConfigureDelivery(TVeltrixModuleOptions& options) {
  options.SetExceptionDialogType(0);
  options.SetSaveLogFile(true);
  options.SetLogFolder(Environment("DELIVERY_FOLDER"));
  options.SetBehaviourOptions(boKeepFailedArchive);
  options.SetSendOptions(soShowProgress | soShowResult | (Environment("DELIVERY_BACKGROUND") == "1" ? soSendInThread : 0));
  if (const std::string port = Environment("DELIVERY_SMTP_PORT"); !port.empty()) {
    options.SetEmailSendMode(2);
    options.SetSMTPHost("127.0.0.1");
    options.SetSMTPPort(static_cast<int16_t>(std::atoi(port.c_str())));
    options.SetSMTPFrom("bugs@example.test");
    const std::string recipient = Environment("DELIVERY_RECIPIENT");
    options.SetEmailAddresses(recipient.empty() ? "dev@example.test" : recipient);
    options.SetEmailSubject("Quillory bug report");
    options.SetEmailMessage("The report is attached.");
  }
  if (const std::string mode = Environment("DELIVERY_WEB_MODE"); !mode.empty()) {
    options.SetWebSendMode(static_cast<uint8_t>(std::atoi(mode.c_str())));
    options.SetWebURL(Environment("DELIVERY_WEB_URL"));
    options.SetWebPort(std::atoi(Environment("DELIVERY_WEB_PORT").c_str()));
    options.SetTrackerUserID("reporter");
    options.SetTrackerPassword("tracker pass");
    options.SetTrackerProject("Quillory");
  }
}

// What the component's windows showed and its events told, from any thread.
class TRecord {
 public:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> guard(lock_);
    seen_.push_back(line);
  }

  // Message boxes wait for their answer, so looking at them now and then finds each one;
  // the send-progress window's status texts are recorded as they are set.
  void Look(HWND dialog, const std::string& caption) {
    if (caption == "Send.") return;
    std::string text;  // a message box's text is its longest static text
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      char childClass[64] = {};
      GetClassNameA(child, childClass, sizeof childClass);
      if (std::string(childClass) == "Static" && TDialogWatcher::Text(child).size() > text.size())
        text = TDialogWatcher::Text(child);
    }
    std::erase(text, '\r');
    std::replace(text.begin(), text.end(), '\n', ' ');
    Add("box: " + caption + "|" + text);
    TDialogWatcher::AnswerOk(dialog);
  }

  void Write(const std::string& fileName) {
    std::lock_guard<std::mutex> guard(lock_);
    std::ofstream out(fileName, std::ios::binary);
    for (const std::string& line : seen_) out << line << "\n";
  }

  int errors = 0;

 private:
  std::mutex lock_;
  std::vector<std::string> seen_;
};

TRecord record;

// Each status text of the send-progress window as the delivery sets it, however briefly it
// stands: a class "Static" of this program's own stands before the system's for the
// controls of the program's dialog templates, and records the text before passing it on.
WNDPROC systemStatic = nullptr;

// The status text stands above the window's progress bar.
bool IsSendStatus(HWND control) {
  char barClass[32] = {};
  GetClassNameA(GetDlgItem(GetParent(control), 101), barClass, sizeof barClass);
  return GetDlgCtrlID(control) == 100 && std::string(barClass) == PROGRESS_CLASSA;
}

LRESULT CALLBACK RecordingStatic(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT && IsSendStatus(control))
    record.Add(std::string("progress: ") + reinterpret_cast<const char*>(lParam));
  return CallWindowProcA(systemStatic, control, message, wParam, lParam);
}

void RecordStatusTexts() {
  WNDCLASSA statics{};
  GetClassInfoA(nullptr, "Static", &statics);
  systemStatic = statics.lpfnWndProc;
  statics.lpfnWndProc = RecordingStatic;
  statics.hInstance = GetModuleHandleA(nullptr);
  RegisterClassA(&statics);
}

// An event that is not told which exception it is about says so.
std::string Unknown(const TVeltrixExceptionRecord& exception) {
  return exception.ExceptionObject && exception.ThreadID ? "" : " of no exception";
}

void NoteAction(void*, const TVeltrixExceptionRecord& exception, int action, bool&) {
  record.Add("action " + std::to_string(action) + Unknown(exception));
}

void NoteError(void*, const TVeltrixExceptionRecord& exception, TVeltrixLogErrorCode code, bool& retry) {
  record.Add("error " + std::to_string(static_cast<int>(code)) + Unknown(exception));
  retry = ++record.errors == 1;
}

void AttachExtraFile(void*, const TVeltrixExceptionRecord&, TStringList& paths) {
  paths.Add(Environment("DELIVERY_FOLDER") + "\\Extra.txt");
}

void AddWebField(void*, const TVeltrixExceptionRecord&, TStringList& fields) { fields.Add("Build=42"); }

void RegisterDeliveryEvents() {
  static TVeltrixEventHandlers handlers;
  handlers.ExceptionActionNotify.Routine = NoteAction;
  handlers.ExceptionErrorNotify.Routine = NoteError;
  handlers.AttachedFilesRequest.Routine = AttachExtraFile;
  handlers.CustomWebFieldsRequest.Routine = AddWebField;
  RegisterEventHandlers(handlers);
  std::ofstream(Environment("DELIVERY_FOLDER") + "\\Extra.txt", std::ios::binary) << "extra";
}

[[gnu::noinline]] void RaiseTheError() { throw EConvertError("'31.02.' is not a valid date"); }

DWORD WINAPI RaiseUnhandled(void*) {
  RaiseTheError();
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ProgramModules().Add("Runtime", InitializeRuntime, FinalizeRuntime);
  AddComponentModules(ProgramModules());
  ProgramModules().Initialize();
  if (!RunningModuleOptions) return 2;
  ConfigureDelivery(*RunningModuleOptions);
  HandleInRaisingThread = Environment("DELIVERY_INLINE") == "1";
  RegisterDeliveryEvents();
  RecordStatusTexts();
  {
    TDialogWatcher watcher([](HWND dialog, const std::string& caption) { record.Look(dialog, caption); });
    HANDLE thread = CreateThread(nullptr, 0, RaiseUnhandled, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    ProgramModules().Finalize();  // waits for a delivery in the background
  }
  record.Write(Environment("DELIVERY_SEEN"));
  return 0;
}
