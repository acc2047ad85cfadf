#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TVeltrixModuleOptions;
class TVeltrixStackList;
class TVeltrixModulesList;
class TVeltrixProcessesList;
class TThreadInfoSource;

// Which dialog is still to be shown for the exception being handled.
enum TDialogKind : uint8_t { dkNone = 0, dkMessageBox = 1, dkClassic = 2, dkDetailed = 3 };

// The state shared by the handling procedure and the component's dialogs: one set per
// process, only one component dialog is open at a time.
extern uint8_t DialogKind;       // the dialog still to be shown; the dialogs set 0 when done
extern bool SendChosen;          // the report is to be sent
extern bool ScreenshotChosen;    // last state of the detailed dialog's screenshot box
extern bool ClipboardChosen;     // last state of its clipboard box
extern bool TerminateChosen;     // terminate or restart the program
extern bool DialogPainted;       // the dialog painted at least once
extern bool ReShown;             // a showing after the first: the detailed dialog opens detailed
extern HWND CurrentDialog;       // the dialog being shown
extern int AutoCloseCount;       // seconds without input
extern bool TopMostRequested;    // keep-on-top while the dialog shows
extern int CaptionMetric;        // SM_CYSMCAPTION in the styled look, else SM_CYCAPTION

using TLabelledLines = std::vector<std::pair<std::string, std::string>>;

// What the dialogs show and whom they tell, filled by the handling procedure before the
// first dialog of an exception.
struct TDialogReport {
  const TVeltrixModuleOptions* Options = nullptr;  // the options in force
  std::string ExceptionMessage;
  std::string GeneralSectionText;  // the report's general part
  std::string AssemblerSectionText;
  std::string CPUSectionText;
  const TVeltrixStackList* CallStack = nullptr;
  const TVeltrixModulesList* Modules = nullptr;
  const TVeltrixProcessesList* Processes = nullptr;
  TThreadInfoSource* Threads = nullptr;  // priorities and classes for the call-stack captions
  std::string ComponentModuleFileName;  // the module that carries the component, without folder
  bool DuplicateReport = false;         // the log already holds this report
  int HandledExceptionCount = 0;
  bool HandledInline = false;           // the handling runs in the raising thread itself
  bool CanShowDialogs = true;           // false in web and console hosts

  // The program's handlers of the terminate-or-restart action; one may clear the request.
  std::function<void(bool& terminate)> TerminateActionEvent;
  // The program's handlers of the custom button; one may ask to close the dialog.
  std::function<void(bool& closeDialog)> CustomButtonEvent;
  // Inserts a titled block of labelled lines into the report, right after its general
  // part and the blocks added before.
  std::function<void(int blockNumber, const std::string& title, const TLabelledLines& lines)> AddReportBlock;
  // Keeps the address the user typed as the user's e-mail address in the options.
  std::function<void(const std::string& email)> StoreUserEmail;
  // Clears the pending internal warning; reports one.
  std::function<void()> ClearInternalWarning;
  std::function<void(const std::string& warning)> InternalWarning;
};

TDialogReport& DialogReport();

// The options in force (DialogReport().Options, else the running module's).
const TVeltrixModuleOptions& DialogOptionsInForce();

// Text `index` of the options' table, with its environment references expanded.
std::string DialogText(int index);

// Runs the program's custom-button handlers in the raising thread; true when one asks to
// close the dialog.
bool CustomButtonClosesDialog();

// Whether the report may be sent from a dialog: a send method is configured, the report
// is not a duplicate and the options offer sending.
bool DialogCanSend();
