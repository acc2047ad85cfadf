/*
 * Runs one handling of a caught exception. THandling goes through numbered steps: it chooses the
 * options in force, applies the filters, builds the call stacks and the report, then handles the
 * dialog or other output, the log, the delivery and a pending termination. ProcessException runs
 * those steps, then keeps, frees or leaves the raising thread's call stack and the options in
 * force. Which of these it does depends on whether the dispatcher synchronizes or a delivery
 * continues in the background. State shared between handlings lives at file level: the handled
 * count, the pending-termination flag, the options in force, the typed e-mail and the reported
 * process list.
 */
#include "handling/ProcessException.h"

#include <windows.h>

#include <atomic>

#include "capture/ComponentState.h"
#include "capture/Dispatcher.h"
#include "capture/EngineSystem.h"
#include "capture/InternalWarning.h"
#include "capture/ThreadExceptionState.h"
#include "capture/VeltrixThreadsList.h"
#include "codecs/Crc16.h"
#include "debuginfo/CallStackBuilder.h"
#include "debuginfo/ModuleOptionFlagSet.h"
#include "debuginfo/ModuleRegistry.h"
#include "debuginfo/ProcessesList.h"
#include "dialogs/DialogState.h"
#include "dialogs/ExceptionDialog.h"
#include "dialogs/RequestDialog.h"
#include "handling/DeliveryStart.h"
#include "handling/ErrorCountLimit.h"
#include "handling/ExceptionLog.h"
#include "handling/FilterDecision.h"
#include "handling/HandlingEvents.h"
#include "handling/InternalFailureReport.h"
#include "handling/LogVersionReset.h"
#include "handling/OptionsInForce.h"
#include "handling/SuspendedThreads.h"
#include "handling/SynchronizedReraise.h"
#include "handling/ThreadCallStacks.h"
#include "handling/WebHostOutput.h"
#include "options/FileNameParts.h"
#include "options/HostEnvironment.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/CallStackSection.h"
#include "reports/LiveReportSources.h"
#include "reports/LogManager.h"
#include "options/OptionBits.h"
#include "reports/ReportComposer.h"
#include "reports/ReportFileNames.h"
#include "reports/ReportTexts.h"
#include "reports/Screenshot.h"
#include "rt/DateTime.h"
#include "rt/ExceptProc.h"
#include "rt/NumberText.h"
#include "rt/RemadeAfterExit.h"
#include "rt/StandardErrors.h"
#include "webhost/WebHostDetection.h"

namespace {

// Behaviour bit: even after the component reported the exception, the handling's result is true.
constexpr uint16_t kBehaviourCallerHandlesToo = 0x80;
// LogOptions bit: the module list and the process list are rebuilt before each report.
constexpr uint8_t kLogRefreshLists = 0x10;

// Counts only the reports whose exception notification let the handling go on.
std::atomic<int> handledCount = 0;
// Only set to true in this file, so once an after-action is pending, later handlings do not
// replace it.
std::atomic<bool> terminatePending = false;
// Of the running handling, and of its delivery in the background; null otherwise.
TVeltrixModuleOptions* optionsInForce = nullptr;
std::string userEmail;  // the address typed in the classic dialog
// Registered so that the string can be remade after the static destructors have run.
const TRemadeAfterExit userEmailRemade(userEmail);
TVeltrixProcessesList reportedProcesses;  // of the last report, for its dialogs too
const TRemadeAfterExit reportedProcessesRemade(reportedProcesses);

enum class TChannelOutput { Console, Dialog, WebPage };

// The page channel, and the automatic one in a web-server program: the web page; else
// console text in a console program, else the dialog.
TChannelOutput OutputFor(TOutputChannel channel) {
  // HtmlPage always gives the web page, and Automatic gives it only in a web-server program. Any
  // other case gives the console in a console program, so Dialog there still writes to the
  // console.
  if (channel == TOutputChannel::HtmlPage || (channel == TOutputChannel::Automatic && IsWebApplication()))
    return TChannelOutput::WebPage;
  return IsConsoleProgram() ? TChannelOutput::Console : TChannelOutput::Dialog;
}

// Control characters other than CR and LF become blanks.
std::string MessageForDialogs(std::string message) {
  // Works on its own copy; for example "a\tb\r\n" becomes "a b\r\n".
  for (char& c : message)
    if (static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n') c = ' ';
  return message;
}

// Sets <prefix>Name, <prefix>Desc and <prefix>Ver, for example _MainModuleName. Without a record
// nothing is set, so values from an earlier report stay.
void SetModuleEnvironment(const char* prefix, const TVeltrixModuleInfo* record) {
  if (!record) return;
  const std::string name = prefix;
  SetEnvironmentVariableA((name + "Name").c_str(), ExtractFileName(record->FileName).c_str());
  SetEnvironmentVariableA((name + "Desc").c_str(), record->Description.c_str());
  SetEnvironmentVariableA((name + "Ver").c_str(), record->Version.c_str());
}

void SetReportEnvironment(uintptr_t address, const std::string& message, const std::string& report) {
  SetModuleEnvironment("_MainModule", ModuleRecordByHandle(GetModuleHandleA(nullptr)));
  SetModuleEnvironment("_ExceptModule", ModuleRecordByAddress(address));
  SetEnvironmentVariableA("_ExceptMsg", message.c_str());
  // The report goes into the process environment, where programs this process starts later inherit
  // it.
  SetEnvironmentVariableA("_BugReport", report.c_str());
  SetEnvironmentVariableA("_LineBreak", "\r\n");
}

// The raising thread's stack goes under the exception's caption even when its address
// gave no entry the report shows (a call through a null pointer, code outside any module,
// a fault address folded into the repetitions of a recursion): the first entry shown
// stands for it.
void MarkExceptionThread(TVeltrixStackList& stack, const TVeltrixModuleOptions& options) {
  // Entries of kinds the options hide are skipped. If a shown entry already carries the flag,
  // nothing changes; otherwise the first shown entry gets it. No shown entry means no mark.
  const uint8_t shownKinds = ModuleOptionFlagSet(options);
  TVeltrixStackEntry* first = nullptr;
  for (int i = 0; i < stack.Count(); ++i) {
    TVeltrixStackEntry& entry = *stack.Items(i);
    if (!ShowsEntryKind(shownKinds, static_cast<unsigned>(entry.EntryKind))) continue;
    if (entry.ErrorLineFlag) return;
    if (!first) first = &entry;
  }
  if (first) first->ErrorLineFlag = true;
}

// The located entries of the exception's own module (that of the first entry).
std::vector<TBugLocation> BugLocations(const TVeltrixStackList& stack) {
  std::vector<TBugLocation> locations;
  // An empty stack gives no locations, so the bug id then depends on the exception class alone.
  if (stack.Count() == 0) return locations;
  // Only entries with a known line in the first entry's module count, so frames of other modules
  // do not change the bug id.
  const TVeltrixModuleInfo* module = stack.Items(0)->ModuleInfo;
  for (int i = 0; i < stack.Count(); ++i) {
    const TVeltrixStackEntry& entry = *stack.Items(i);
    if (entry.EntryKind == TStackEntryKind::LineKnown && entry.ModuleInfo == module)
      locations.push_back({entry.UnitName, entry.ClassName, entry.ProcedureName, entry.LineNumber});
  }
  return locations;
}

void WriteConsoleReport(const std::string& report) {
  const std::string line = report + "\r\n";
  DWORD written = 0;
  // A failed write throws; ShowOnChannel turns that into an internal report and a false result.
  if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr))
    throw EOSError("Cannot write the report to the standard output", GetLastError());
}

// What the dialogs show: the report's parts, the lists, and whom they tell.
void PrepareDialogReport(const TVeltrixModuleOptions& options, TReportSources& sources, bool inlineHandling) {
  TDialogReport& report = DialogReport();
  report.Options = &options;
  report.ExceptionMessage = ExceptionMessageToShow();
  report.GeneralSectionText = GeneralSectionText;
  report.AssemblerSectionText = AssemblerSectionText;
  report.CPUSectionText = CPUSectionText;
  // Pointers into file-level and registry state, and into the caller's sources, which stay alive
  // because the dialogs run inside Report.
  report.CallStack = CurrentCallStack.get();
  report.Modules = ModulesRegistry();
  report.Processes = &reportedProcesses;
  report.Threads = &sources;
  report.ComponentModuleFileName = ExtractFileName(ModuleFileName(nullptr));
  report.DuplicateReport = IsDuplicateReport;
  report.HandledExceptionCount = HandledExceptionCount();
  report.HandledInline = inlineHandling;
  report.CanShowDialogs = CanShowDialogs();
  report.ClearInternalWarning = ClearInternalWarning;
  report.InternalWarning = [](const std::string& text) { ReportInternalWarning(TVeltrixLogErrorCode::eeShowError, text); };
  // The typed address is kept for the facts of the next report.
  report.StoreUserEmail = [](const std::string& email) { userEmail = email; };
  ConnectDialogEvents(report);
}

// Shows the dialog of the type, and again while it asks to be shown again (a dialog shown
// again opens detailed); the detailed dialog is followed by the request for the steps
// that led to the error.
void ShowDialog(uint8_t dialogType) {
  DialogKind = dialogType;
  TerminateChosen = false;
  ReShown = false;
  ShowExceptionDialog(true);
  // DialogKind is shared with the dialogs: the loop shows the dialog again until it is dkNone.
  while (DialogKind != dkNone) {
    ReShown = true;
    ShowExceptionDialog(false);
  }
  ReShown = false;
  // Depends on the type first asked for, not on the type of a dialog shown again.
  if (dialogType == dkDetailed) ShowRequestDialog();
}

std::string MainModuleVersion() {
  const TVeltrixModuleInfo* main = ModuleRecordByHandle(GetModuleHandleA(nullptr));
  return main ? main->Version : std::string();
}

// The steps of one handling, numbered as the internal-failure report names them.
class THandling {
 public:
  // Holds the request by reference, so the request must outlive the handling, as
  // ProcessException's parameter does.
  explicit THandling(const THandlingRequest& request) : request_(request) {}

  bool DeliversInBackground() const { return backgroundDelivery_; }

  bool Run() {
    try {
      return Steps();
    } catch (...) {
      // The step reached names the failure, for example "702" while the log text is built. The
      // result set so far is still returned.
      ReportInternalError(IntToStr(step_));
      return result_;
    }
  }

 private:
  bool Steps() {
    step_ = 1;
    handlingStart_ = Now();
    // Without running options or a threads registry, nothing is handled and the result is true.
    if (!RunningModuleOptions || !ThreadsRegistry) return true;
    ThreadExceptionState().InProcessing = true;
    TVeltrixThreadsList snapshot(*ThreadsRegistry);
    address_ = request_.Address;
    // A return address points past the call; stepping back 5 bytes, the length of a near call,
    // lands inside it. For example 0x401005 becomes 0x401000. A zero address stays zero.
    if (request_.AddressIsReturnAddress && address_) address_ -= 5;
    SetLastProcessedException(request_.Thrown);
    RetireReplacedModules();
    step_ = 101;
    TVeltrixModuleOptions* options = &ChooseOptionsInForce(address_, request_.Module);
    optionsInForce = options;
    step_ = 104;
    if (IsHostIDE()) AdaptToDevelopmentEnvironment(*options);
    options->SetModuleName(ModuleFileName(request_.Module));
    step_ = 2;
    // Clears any override message left by an earlier handling.
    OverrideExceptionMessage({});
    step_ = 201;
    const TFilterDecision decision =
        DecideByFilters(*options, request_.Thrown, request_.Notice.Handled, request_.Outcome);
    if (!decision.OverrideMessage.empty()) OverrideExceptionMessage(decision.OverrideMessage);
    step_ = 3;
    // The standard handler makes the result true; any other handler leaves it false.
    if (decision.Handler == TFilterHandler::Component) {
      step_ = 4;
      BuildRaisingThreadCallStack();
      MarkExceptionThread(*CurrentCallStack, *options);
      bugID_ = BugIdentifier(request_.Thrown.ClassName(), BugLocations(*CurrentCallStack));
      // The application is brought forward only when a dialog will actually be shown.
      if (OutputFor(request_.Channel) == TChannelOutput::Dialog && decision.DialogType != 0) BringApplicationToFront();
      AppendOtherCallStacks(*options, snapshot);
      step_ = 5;
      // A synchronizing dispatcher skips the report here. ProcessException keeps the call stack,
      // and a later handling takes it through TakeSynchronizedCallStack.
      if (request_.Outcome != TOutcomeKind::SynchronizeDispatcher) {
        TSuspendedThreads suspended(snapshot, options->BehaviourOptions(), request_.Notice.ThreadID);
        Report(*options, decision);
      }
      // Only the filter's actions 1 and 2 are kept, and only when no action is pending yet.
      if (!terminatePending && (decision.AfterAction == 1 || decision.AfterAction == 2))
        SetPendingTerminateAction(decision.AfterAction);
      if (request_.Outcome == TOutcomeKind::SynchronizeDispatcher) result_ = true;
      if (options->BehaviourOptions() & kBehaviourCallerHandlesToo) result_ = true;
    } else if (decision.Handler == TFilterHandler::Standard) {
      result_ = true;
    }
    step_ = 18;
    // TerminateBtnOperation 2 restarts the program before it exits; any other value only exits.
    if (request_.Outcome != TOutcomeKind::SynchronizeDispatcher && terminatePending && !backgroundDelivery_)
      TerminateOrRestart(options->TerminateBtnOperation() == 2);
    return result_;
  }

  // The raising thread's call stack, unless a fault built it early.
  void BuildRaisingThreadCallStack() {
    const TExceptionNotice& notice = request_.Notice;
    // A stack kept for this address by a synchronized round wins. Otherwise a stack is built only
    // when none exists yet.
    if (auto kept = TakeSynchronizedCallStack(address_)) CurrentCallStack = std::move(kept);
    if (!CurrentCallStack)
      CurrentCallStack = BuildThreadCallStack(address_, notice.Frame, notice.StackTop, notice.ThreadID);
  }

  // The stack of the thread that started the raising thread, then the other threads' as
  // the options select them.
  void AppendOtherCallStacks(const TVeltrixModuleOptions& options, const TVeltrixThreadsList& snapshot) {
    const DWORD raising = request_.Notice.ThreadID;
    const int index = snapshot.IndexOfThreadID(raising);
    // A raising thread missing from the snapshot gets no creator stack.
    if (index >= 0) AppendCreatorCallStack(*CurrentCallStack, *snapshot.Items(index));
    AppendOtherThreadsCallStacks(*CurrentCallStack, snapshot, options.CallStackOptions(), raising);
  }

  void Report(TVeltrixModuleOptions& options, const TFilterDecision& decision) {
    step_ = 6;
    bool continueHandling = true;
    if (options.LogOptions() & kLogRefreshLists) {
      RefreshModulesList();
      BuildProcessesList(reportedProcesses);
    }
    step_ = 7;
    const TExceptionNotice& notice = request_.Notice;
    TExceptionFacts facts{request_.Thrown, address_, notice.Frame,       notice.Context, notice.Record,
                          StartupTime(),   handlingStart_, notice.FocusClassName, notice.FocusText, userEmail,
                          IsConsoleProgram()};
    facts.StackAddress = notice.FrameSource;
    TLiveReportSources sources(options, facts, ThreadsRegistry);
    step_ = 702;
    // The step's address goes in, so a failure inside the builder can be reported with its own
    // step.
    BuildLogText({&options, CurrentCallStack.get(), ModulesRegistry(), &reportedProcesses, bugID_, &step_}, sources);
    step_ = 704;
    UpdateDuplicateCount(options, bugID_, true);
    step_ = 705;
    ClearInternalWarning();
    step_ = 706;
    const std::string message = MessageForDialogs(ExceptionMessageText);
    SetReportEnvironment(address_, message, LastReportText);
    PublishExceptionRecord(request_.Thrown, address_, notice.ThreadID, CurrentCallStack.get(), options);
    // A declined notification ends the handling with a true result: no count, dialog, log or
    // delivery.
    if (!NotifyException(notice.Handled)) {
      result_ = true;
      return;
    }
    if (options.SendOptions() & soAttachScreenshot) CaptureScreenshot(options, notice.FocusWindow, notice.Cursor);
    step_ = 8;
    NoteErrorTime(options);
    AddRequestedCustomData(options);
    step_ = 9;
    ++handledCount;
    step_ = 10;
    SetLastExceptionMessage(message);
    step_ = 11;
    InitializeSendChoices(options);
    // Dialog type 0 shows nothing; a web-server program then writes the message to the page
    // instead.
    if (decision.DialogType != 0) {
      step_ = 12;
      ClearInternalWarning();
      PrepareDialogReport(options, sources, request_.Inline);
      // The notification before the output may stop it. The notification after the output gets the
      // output's success and may override it.
      continueHandling = NotifyAction(0, true);
      if (continueHandling) {
        step_ = 13;
        continueHandling = ShowOnChannel(options, decision.DialogType);
        // A terminate choice made in the dialog sets the options' button operation, even when an
        // action was already pending.
        if (TerminateChosen) SetPendingTerminateAction(options.TerminateBtnOperation());
        step_ = 14;
        continueHandling = NotifyAction(1, continueHandling);
      }
    } else if (IsWebApplication()) {
      continueHandling = WriteWebOutput(options, ExceptionMessageToShow());
    }
    // The screenshot file is written only for a delivery that will send with the screenshot kept;
    // either way the capture is released.
    if (MustSend(options, decision.DialogType) && ScreenshotChosen) SaveScreenshotToFile(ScreenshotFileName(options));
    ReleaseScreenshot();
    step_ = 15;
    // Runs before saving, so a report of a new version starts a fresh log.
    StartNewLogOnNewVersion(options, MainModuleVersion());
    if (options.SaveLogFile()) SaveReportToLogFile(options, LogSaveEvents());
    if (ClipboardChosen) CopyTextToClipboard(LastReportText);
    step_ = 16;
    if (MustSend(options, decision.DialogType)) backgroundDelivery_ = Deliver(options, message);
    // With a background delivery the error-count limit is not checked here.
    if (!backgroundDelivery_) CheckErrorCountLimit(options);
    // A declined action or a failed output makes the result true.
    if (!continueHandling) result_ = true;
    step_ = 17;
  }

  // A configured delivery, for a report the log does not hold yet, that the user did not
  // decline in a dialog.
  static bool MustSend(const TVeltrixModuleOptions& options, uint8_t dialogType) {
    // For example EmailSendMode 0 and WebSendMode 1 for a report that is not a duplicate: it is
    // sent with no dialog, or with a dialog that left SendChosen set.
    const bool configured = options.EmailSendMode() != 0 || options.WebSendMode() != 0;
    return configured && !IsDuplicateReport && (dialogType == 0 || SendChosen);
  }

  static void InitializeSendChoices(const TVeltrixModuleOptions& options) {
    // Defaults set before the dialog, which can change them.
    SendChosen = options.EmailSendMode() != 0 || options.WebSendMode() != 0;
    ScreenshotChosen = (options.SendOptions() & soAttachScreenshot) != 0;
  }

  // True when the delivery goes on in the background.
  bool Deliver(TVeltrixModuleOptions& options, const std::string& message) {
    const TDeliveryReport report{LastReportText, SentReportText, {}, {}, bugID_, message, ExceptionClassText,
                                 handlingStart_};
    return StartDelivery({&options, report, request_.Inline});
  }

  static TLogSaveEvents LogSaveEvents() {
    TLogSaveEvents events;
    ConnectLogSaveEvents(events);
    // Empty text clears the warning; any other text is reported under the given code.
    events.Warning = [](int code, const std::string& text) {
      if (text.empty())
        ClearInternalWarning();
      else
        ReportInternalWarning(static_cast<TVeltrixLogErrorCode>(code), text);
    };
    return events;
  }

  // False when the output failed.
  bool ShowOnChannel(const TVeltrixModuleOptions& options, uint8_t dialogType) {
    switch (OutputFor(request_.Channel)) {
      case TChannelOutput::Console:
        try {
          WriteConsoleReport(LastReportText);
        } catch (...) {
          ReportInternalException(TVeltrixLogErrorCode::eeShowError, "Console");
          return false;
        }
        return true;
      case TChannelOutput::Dialog:
        try {
          ShowDialog(dialogType);
        } catch (...) {
          ReportInternalException(TVeltrixLogErrorCode::eeShowError, "GUI");
          return false;
        }
        return true;
      case TChannelOutput::WebPage:
        // The web page's result is returned as it is; console and dialog failures return false.
        return WriteWebOutput(options, LastReportText);
    }
    return true;
  }

  const THandlingRequest& request_;
  int step_ = 0;
  bool result_ = false;
  bool backgroundDelivery_ = false;  // the sender frees the call stack and ends the program
  uintptr_t address_ = 0;
  TDateTime handlingStart_ = 0;
  std::string bugID_;
};

}  // namespace

bool ProcessException(const THandlingRequest& request) {
  THandling handling(request);
  const bool result = handling.Run();
  // Runs even when a step failed, since Run does not throw.
  ClearExceptionRecord();
  // For a synchronizing dispatcher the stack is kept for the next round. For a background delivery
  // it is left for the sender. Otherwise it is freed.
  if (request.Outcome == TOutcomeKind::SynchronizeDispatcher)
    KeepSynchronizedCallStack(std::move(CurrentCallStack));
  else if (!handling.DeliversInBackground())
    CurrentCallStack.reset();
  // Left set while a delivery runs, so SetPendingTerminateAction writes to the options the
  // delivery reads.
  if (!handling.DeliversInBackground()) optionsInForce = nullptr;
  ReleaseScreenshot();
  ThreadExceptionState().InProcessing = false;
  return result;
}

bool TerminateActionPending() { return terminatePending; }

bool SetPendingTerminateAction(uint8_t action) {
  // Outside a handling the pending action goes to the running options.
  TVeltrixModuleOptions* options = optionsInForce ? optionsInForce : RunningModuleOptions;
  if (!ComponentActive || !options) return false;
  options->SetTerminateBtnOperation(action);
  terminatePending = true;
  return true;
}

void TerminateOrRestart(bool restart) {
  if (restart) {
    STARTUPINFOA startup{};
    GetStartupInfoA(&startup);
    PROCESS_INFORMATION process{};
    // A writable copy, since CreateProcessA may change the command-line buffer.
    std::string commandLine = GetCommandLineA();
    const std::string directory = StartupDirectory();
    // The new process gets this process's startup info and command line. An empty startup
    // directory lets it inherit the current directory.
    if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0x220, nullptr,
                       directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }
  // Exits with code 1 whether or not the restart started.
  ExitProcess(1);
}

std::string BugIdentifier(const std::string& exceptionClass, const std::vector<TBugLocation>& locations) {
  // Concatenates the class and each location without separators, for example "EAccessViolation" +
  // "Main" + "TForm1" + "Button1Click" + "42". The id is that text's CRC-16 as 4 hex digits.
  std::string text = exceptionClass;
  for (const TBugLocation& location : locations)
    text += location.Unit + location.ClassName + location.Procedure + IntToStr(location.Line);
  return IntToHex(ComputeCrc16(text), 4);
}

int HandledExceptionCount() { return handledCount; }
