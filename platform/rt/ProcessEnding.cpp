/*
 * Records in atomic flags whether Halt or exit has begun, and which thread began the end; each
 * entry point notes its thread before it sets its flag.
 */
#include "rt/ProcessEnding.h"

#include <windows.h>

#include <atomic>

TExitBeginHook ExitBeginHook = [] {};

namespace {

std::atomic<bool> halting = false;
std::atomic<bool> exiting = false;
std::atomic<DWORD> endingThread = 0;

void NoteEndingThread() {
  DWORD none = 0;
  // The exchange succeeds only while the id is 0, so the first thread to begin the end is kept.
  endingThread.compare_exchange_strong(none, GetCurrentThreadId());
}

}  // namespace

void BeginHalt() {
  NoteEndingThread();
  halting = true;
}

void BeginExit() {
  NoteEndingThread();
  exiting = true;
}

bool ProcessEnding() { return halting || exiting; }

bool ExitRunning() { return exiting; }

bool IsEndingThread() { return ProcessEnding() && endingThread == GetCurrentThreadId(); }
