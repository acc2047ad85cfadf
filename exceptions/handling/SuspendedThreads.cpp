/*
 * Suspends, for the lifetime of a TSuspendedThreads object, the threads of a registry snapshot
 * that the behaviour bits select, skipping the current and the raising thread. Handles are
 * duplicated from the registry and all storage is reserved before any thread stops; each handle is
 * then either kept as suspended or closed at once. The destructor resumes and closes only the kept
 * ones.
 */
#include "handling/SuspendedThreads.h"

#include "capture/ComponentState.h"
#include "capture/SafeSuspension.h"
#include "capture/VeltrixThreadsList.h"
#include "options/OptionBits.h"
#include "rt/ExceptProc.h"

namespace {

// A thread counts as the class library's when it has a thread object or is the main thread. The
// main thread stays running when boKeepMainThreadRunning is set alongside boSuspendLibraryThreads.
bool IsSelected(const TVeltrixThreadRecord& record, uint16_t behaviour) {
  const bool libraryThread = record.ThreadObject || record.ThreadID == MainThreadID();
  if (!libraryThread) return behaviour & boSuspendWindowsThreads;
  return (behaviour & boSuspendLibraryThreads) &&
         !(record.ThreadID == MainThreadID() && (behaviour & boKeepMainThreadRunning));
}

}  // namespace

TSuspendedThreads::TSuspendedThreads(const TVeltrixThreadsList& snapshot, uint16_t behaviourOptions,
                                     DWORD raisingThread) {
  // Without either suspend bit, or without a thread registry, handles_ stays empty and the
  // destructor has nothing to undo.
  if (!(behaviourOptions & (boSuspendLibraryThreads | boSuspendWindowsThreads)) || !ThreadsRegistry) return;
  std::vector<HANDLE> selected;
  for (int i = 0; i < snapshot.Count(); ++i) {
    const TVeltrixThreadRecord& record = *snapshot.Items(i);
    if (record.ThreadID == GetCurrentThreadId() || record.ThreadID == raisingThread ||
        !IsSelected(record, behaviourOptions))
      continue;
    // A failed duplication gives a null handle, and that thread is left out.
    if (HANDLE handle = ThreadsRegistry->DuplicateThreadHandle(record.ThreadID)) selected.push_back(handle);
  }
  // Everything allocated before the first thread stops.
  handles_.reserve(selected.size());
  TSafeSuspension suspension(selected.size());
  for (HANDLE handle : selected) {
    // A handle whose thread was not suspended is closed here and never stored, so the destructor
    // neither resumes it nor closes it a second time.
    if (suspension.Suspend(handle))
      handles_.push_back(handle);
    else
      CloseHandle(handle);
  }
}

TSuspendedThreads::~TSuspendedThreads() {
  for (HANDLE handle : handles_) {
    ResumeThread(handle);
    CloseHandle(handle);
  }
}
