/*
 * Builds call stacks of threads other than the current and raising ones from a registry snapshot.
 * Each selected thread is suspended only long enough to read its control registers and copy its
 * stack into one buffer allocated beforehand, then resumed. Only after that is the call stack
 * built from the copy, with its entries' error-line flags cleared. The creator's stack kept in the
 * thread record follows each thread's own.
 */
#include "handling/ThreadCallStacks.h"

#include <algorithm>
#include <vector>

#include "capture/VeltrixThreadsList.h"
#include "debuginfo/CallStackBuilder.h"
#include "rt/ExceptProc.h"

namespace {

constexpr uint8_t kLibraryThreads = 0x04;
constexpr uint8_t kSystemThreads = 0x08;
// At most 102400 bytes of each stack are copied, counted upward from the current stack pointer;
// frames beyond that are not walked.
constexpr size_t kStackCopyLimit = 102400;

bool IsSelected(const TVeltrixThreadRecord& record, uint8_t callStackOptions) {
  const bool libraryThread = record.ThreadObject || record.ThreadID == MainThreadID();
  return (callStackOptions & (libraryThread ? kLibraryThreads : kSystemThreads)) != 0;
}

// A stopped thread's registers and the words of its stack, copied while it was stopped.
struct TThreadStackCopy {
  uint32_t Eip = 0;
  uint32_t Esp = 0;
  size_t Size = 0;
};

bool CopyStoppedThreadStack(const TVeltrixThreadRecord& record, std::vector<uint8_t>& buffer, TThreadStackCopy& copy) {
  // SuspendThread returns (DWORD)-1 on failure; the thread is then skipped.
  if (SuspendThread(record.Handle) == static_cast<DWORD>(-1)) return false;
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS;
  bool copied = false;
  // The copy is taken only with nonzero instruction and stack pointers and with the stack pointer
  // below the recorded stack top, so the length computed below is positive.
  if (GetThreadContext(record.Handle, &context) && context.Eip && context.Esp && record.StackTop > context.Esp) {
    copy.Eip = context.Eip;
    copy.Esp = context.Esp;
    SIZE_T read = 0;
    // Example: StackTop 0x130000 and Esp 0x12F000 give 4096 bytes. A distance above 102400 is cut
    // to the buffer's size.
    const size_t wanted = std::min<size_t>(record.StackTop - context.Esp, buffer.size());
    copied = ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(context.Esp), buffer.data(), wanted,
                               &read) &&
             read > 0;
    // Size is what was actually read, which may be less than asked.
    copy.Size = read;
  }
  // The thread is resumed whether or not the copy worked, and before any call-stack building
  // allocates.
  ResumeThread(record.Handle);
  return copied;
}

void AppendStack(TVeltrixStackList& list, uint32_t address, const uint8_t* words, size_t size, DWORD threadID,
                 bool running) {
  TCallStackSettings settings;
  settings.ThreadID = threadID;
  settings.RunningThread = running;
  // The stack is walked in the copy, so the range given is the buffer's own: its first byte up to
  // start + size - 1, inclusive.
  const auto start = reinterpret_cast<uint32_t>(words);
  const int first = list.Count();
  BuildCallStack(list, address, start, start + size - 1, settings);
  // Only the exception's address is the error line: another thread's current instruction
  // is looked up as exactly, but its stack goes under its own thread's caption.
  for (int i = first; i < list.Count(); ++i) list.Items(i)->ErrorLineFlag = false;
}

}  // namespace

void AppendCreatorCallStack(TVeltrixStackList& list, const TVeltrixThreadRecord& record) {
  if (!record.StackCopy || record.StackCopySize == 0) return;
  // No starting instruction address is given (0), and the stack is not treated as a running
  // thread's. It is listed under ResumerID.
  AppendStack(list, 0, record.StackCopy, record.StackCopySize, record.ResumerID, false);
}

void AppendOtherThreadsCallStacks(TVeltrixStackList& list, const TVeltrixThreadsList& snapshot,
                                  uint8_t callStackOptions, DWORD raisingThread) {
  // Allocated once, before any thread is suspended.
  std::vector<uint8_t> buffer(kStackCopyLimit);
  for (int i = 0; i < snapshot.Count(); ++i) {
    const TVeltrixThreadRecord& record = *snapshot.Items(i);
    // Threads without a handle cannot be suspended or read, so they are skipped.
    if (record.ThreadID == GetCurrentThreadId() || record.ThreadID == raisingThread || !record.Handle ||
        !IsSelected(record, callStackOptions))
      continue;
    TThreadStackCopy copy;
    if (!CopyStoppedThreadStack(record, buffer, copy)) continue;
    AppendStack(list, copy.Eip, buffer.data(), copy.Size, record.ThreadID, true);
    // The creator's stack is appended only when the thread's own copy succeeded, because a failure
    // skips to the next thread above.
    AppendCreatorCallStack(list, record);
  }
}
