#pragma once
#include <windows.h>

// The switches that keep exceptions away from the component: one for the module as a
// whole (on from start-up) and a list of threads whose exceptions it leaves alone (empty
// from start-up; the component itself adds nothing to it).

bool ExceptionsEnabled();
void SetExceptionsEnabled(bool enabled);

// True when the thread is not in the disabled-threads list.
bool IsThreadEnabled(DWORD threadID);
void SetThreadEnabled(DWORD threadID, bool enabled);

// Empties the disabled-threads list (the component's shut-down).
void ClearDisabledThreads();

// Both switches let the calling thread's exceptions through.
bool HandlingEnabledForCurrentThread();

// Nobody holds the disabled-threads list's lock (not waited for here).
bool DisabledThreadsLockFree();
