/*
 * Defines the dialogs' process-wide state and decides which options they read.
 * DialogOptionsInForce prefers the report's options, then the running module's, and otherwise
 * creates defaults once and keeps them. The sending and custom-button checks are built on it.
 */
#include "dialogs/DialogState.h"

#include "capture/ComponentState.h"
#include "capture/Dispatcher.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/RemadeAfterExit.h"

uint8_t DialogKind = dkNone;
bool SendChosen = false;
bool ScreenshotChosen = false;
bool ClipboardChosen = false;
bool TerminateChosen = false;
bool DialogPainted = false;
bool ReShown = false;
HWND CurrentDialog = nullptr;
int AutoCloseCount = 0;
bool TopMostRequested = false;
int CaptionMetric = SM_CYCAPTION;

namespace {

// Made at start-up: a handling never registers a destructor with atexit (exit may hold
// that lock).
TDialogReport dialogReport;
const TRemadeAfterExit dialogReportRemade(dialogReport);
// Created on the first call that finds neither report nor module options, and kept from then on.
std::unique_ptr<TVeltrixModuleOptions> defaultOptions;

}  // namespace

TDialogReport& DialogReport() { return dialogReport; }

const TVeltrixModuleOptions& DialogOptionsInForce() {
  if (DialogReport().Options) return *DialogReport().Options;
  if (RunningModuleOptions) return *RunningModuleOptions;
  if (!defaultOptions) defaultOptions = TVeltrixModuleOptions::Create("", false);
  return *defaultOptions;
}

std::string DialogText(int index) {
  return DialogOptionsInForce().GetExpandedText(static_cast<TCustomizedTextIndex>(index));
}

bool CustomButtonClosesDialog() {
  bool closeDialog = false;
  if (DialogReport().CustomButtonEvent)
    RunInRaisingThread([&closeDialog] { DialogReport().CustomButtonEvent(closeDialog); });
  return closeDialog;
}

bool DialogCanSend() {
  const TVeltrixModuleOptions& options = DialogOptionsInForce();
  // All three must hold: at least one send mode not 0, not a duplicate, and the offer-sending bit
  // set.
  return (options.EmailSendMode() != 0 || options.WebSendMode() != 0) && !DialogReport().DuplicateReport &&
         (options.DialogOptions() & doOfferSending);
}
