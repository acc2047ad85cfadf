#pragma once

// Whether the component serves the calling thread now: it is active, and exit has not
// begun unless this thread began it. Once exit runs, its static destructors free state
// that a handling needs, so only the ending thread's exceptions are the component's;
// other threads' raises pass through the run-time alone, as after the component's
// shut-down.
bool ComponentServesCallingThread();

// A replaced routine's use of the component's state, for a scope: it begins only while
// the component serves the calling thread. Switching the component off waits for the
// uses in progress before the state is freed, but not for a thread that ended inside one.
class TComponentUse {
 public:
  TComponentUse();
  ~TComponentUse();
  TComponentUse(const TComponentUse&) = delete;
  TComponentUse& operator=(const TComponentUse&) = delete;
  explicit operator bool() const { return entered_; }

 private:
  void Leave();

  bool entered_;
  int slot_;  // where the use names its thread; -1 when there was no room
};

// The uses in progress, less those whose threads have ended inside them.
int ComponentUsesInRunningThreads();

void SwitchComponentOn();
// Switches the component off, then waits until no use is in progress in a running thread:
// at most 10 s, not counting the time while one of the component's dialogs shows (a
// person decides there). A use that outlasts that, its thread stuck, no longer holds up
// the end.
void SwitchComponentOff();

// What exit lets other threads finish before the destructors run: the uses in progress
// (the same bound).
void WaitForComponentUses();
