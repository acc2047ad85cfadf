#include "capture/ComponentUse.h"

#include <windows.h>

#include <atomic>

#include "capture/ComponentState.h"
#include "capture/Dispatcher.h"
#include "rt/ProcessEnding.h"

namespace {

constexpr DWORD kUsesBoundMs = 10000;
constexpr DWORD kPollMs = 10;

std::atomic<int> usesInProgress = 0;

}  // namespace

bool ComponentServesCallingThread() { return ComponentActive && (!ExitRunning() || IsEndingThread()); }

TComponentUse::TComponentUse() : entered_(false) {
  if (!ComponentServesCallingThread()) return;
  ++usesInProgress;
  // Switched off meanwhile: the switch may already have seen no use in progress.
  entered_ = ComponentServesCallingThread();
  if (!entered_) --usesInProgress;
}

TComponentUse::~TComponentUse() {
  if (entered_) --usesInProgress;
}

void SwitchComponentOn() { ComponentActive = true; }

void SwitchComponentOff() {
  ComponentActive = false;
  WaitForComponentUses();
}

void WaitForComponentUses() {
  DWORD waited = 0;
  while (usesInProgress > 0 && waited < kUsesBoundMs) {
    const DWORD start = GetTickCount();
    // Messages sent to this thread meanwhile are answered: a report may ask its windows.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_SENDMESSAGE);
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    if (!ComponentDialogShowing) waited += GetTickCount() - start;
  }
}
