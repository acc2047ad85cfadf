#include "capture/ComponentUse.h"

#include <windows.h>

#include <atomic>
#include <cstddef>

#include "capture/ComponentState.h"
#include "capture/Dispatcher.h"
#include "rt/ProcessEnding.h"

namespace {

constexpr DWORD kUsesBoundMs = 10000;
constexpr DWORD kPollMs = 10;
constexpr size_t kNamedUses = 64;

std::atomic<int> usesInProgress = 0;
// The threads of the uses in progress, as far as there is room: a wait passes over a
// thread that ended inside its use (killed, or ended by ExitThread) instead of waiting
// out the bound for it. Plain atomics: nothing to destroy at exit.
std::atomic<DWORD> useThreads[kNamedUses];

int NameUse() {
  const DWORD thread = GetCurrentThreadId();
  for (size_t slot = 0; slot < kNamedUses; ++slot) {
    DWORD free = 0;
    if (useThreads[slot].compare_exchange_strong(free, thread)) return static_cast<int>(slot);
  }
  return -1;
}

bool ThreadEnded(DWORD thread) {
  HANDLE handle = OpenThread(SYNCHRONIZE, FALSE, thread);
  if (!handle) return true;
  const bool ended = WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
  CloseHandle(handle);
  return ended;
}

}  // namespace

int ComponentUsesInRunningThreads() {
  int uses = usesInProgress;
  for (size_t slot = 0; uses > 0 && slot < kNamedUses; ++slot)
    if (const DWORD thread = useThreads[slot]; thread && ThreadEnded(thread)) --uses;
  return uses;
}

bool ComponentServesCallingThread() { return ComponentActive && (!ExitRunning() || IsEndingThread()); }

TComponentUse::TComponentUse() : entered_(false), slot_(-1) {
  if (!ComponentServesCallingThread()) return;
  ++usesInProgress;
  slot_ = NameUse();
  // Switched off meanwhile: the switch may already have seen no use in progress.
  entered_ = ComponentServesCallingThread();
  if (!entered_) Leave();
}

TComponentUse::~TComponentUse() {
  if (entered_) Leave();
}

void TComponentUse::Leave() {
  if (slot_ >= 0) useThreads[slot_] = 0;
  --usesInProgress;
}

void SwitchComponentOn() { ComponentActive = true; }

void SwitchComponentOff() {
  ComponentActive = false;
  WaitForComponentUses();
}

void WaitForComponentUses() {
  DWORD waited = 0;
  while (usesInProgress > 0 && waited < kUsesBoundMs && ComponentUsesInRunningThreads() > 0) {
    const DWORD start = GetTickCount();
    // Messages sent to this thread meanwhile are answered: a report may ask its windows.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_SENDMESSAGE);
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    if (!ComponentDialogShowing) waited += GetTickCount() - start;
  }
}
