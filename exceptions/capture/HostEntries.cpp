#include "capture/HostEntries.h"

#include <cstring>

#include "capture/ComponentState.h"
#include "capture/ComponentUse.h"
#include "capture/CurrentException.h"
#include "capture/Dispatcher.h"
#include "capture/FirstChance.h"
#include "capture/ForwardingMode.h"
#include "capture/ObjectValidity.h"
#include "capture/ReplacedFunctions.h"
#include "capture/ThreadExceptionState.h"
#include "capture/VeltrixThreadsList.h"

namespace {

// The record as this module keeps it: its own handle of the thread and its own copy of
// the resumer's stack, so the library freeing its record leaves this one whole.
void CopyThreadRecord(const TVeltrixThreadRecord& from, TVeltrixThreadRecord& to) {
  if (to.StackCopy && !to.CopyNotOwned) delete[] to.StackCopy;
  if (to.Handle) CloseHandle(to.Handle);
  to = from;
  to.Handle = nullptr;
  if (from.Handle)
    DuplicateHandle(GetCurrentProcess(), from.Handle, GetCurrentProcess(), &to.Handle, 0, FALSE, DUPLICATE_SAME_ACCESS);
  to.StackCopy = nullptr;
  to.StackCopySize = 0;
  to.CopyNotOwned = false;
  if (from.StackCopy && from.StackCopySize) {
    to.StackCopy = new uint8_t[from.StackCopySize];
    std::memcpy(to.StackCopy, from.StackCopy, from.StackCopySize);
    to.StackCopySize = from.StackCopySize;
  }
}

// A library's raise of the calling thread, noted as the replaced raise notes this
// module's own: a rethrow (the library's number of an earlier raise of the object) keeps
// the registers of that raise. A library that does not number its raises cannot tell:
// a raise of an object the thread already raised is then taken as a rethrow, with the
// registers it brings.
void NoteLibraryRaise(DWORD code, DWORD flags, DWORD count, uintptr_t raiseStackPointer, const ULONG_PTR* arguments,
                      TForeignRaise foreign) {
  TComponentUse use;
  if (!use) return;
  TThreadExceptionState& state = ThreadExceptionState();
  state.RaiseStackPointer = raiseStackPointer;
  if (code != kLanguageExceptionCode || flags != EXCEPTION_NONCONTINUABLE || count != 7 || !arguments) return;
  CONTEXT context{};
  context.Ebx = arguments[2];
  context.Esi = arguments[3];
  context.Edi = arguments[4];
  context.Ebp = arguments[5];
  context.Esp = raiseStackPointer;
  const TFirstChanceRaise raise{ThrownObjectAt(reinterpret_cast<void*>(arguments[1])), arguments[0], true, nullptr,
                                raiseStackPointer, arguments[5]};
  if (foreign.Number && ResumeRaise(raise.Thrown.Object, foreign) && state.Context.ContextFlags) {
    state.SavedFrame = raiseStackPointer;
  } else {
    if (foreign.Number || !ResumeRaise(raise.Thrown.Object)) StartRaise(raise.Thrown.Object, raise.Address, foreign);
    NoteRaise(raise.Thrown, raise.Address, true, context);
  }
  SetCurrentException(raise.Thrown, raise.Address, true);
  if (IsReportableObject(raise.Thrown)) KeepRaisingStack(raise);
}

}  // namespace

uint8_t ExceptionManager(void* object, uintptr_t address, uint8_t channel, HMODULE module) {
  return ExceptionManager(ThrownObjectAt(object), address, static_cast<TOutputChannel>(channel), module);
}

void Veltrix_CallGeneralRaise(DWORD code, DWORD flags, DWORD count, uintptr_t raiseStackPointer,
                              const ULONG_PTR* arguments) {
  NoteLibraryRaise(code, flags, count, raiseStackPointer, arguments, {});
}

void Veltrix_CallNumberedRaise(DWORD code, DWORD flags, DWORD count, uintptr_t raiseStackPointer,
                               const ULONG_PTR* arguments, HMODULE library, uint32_t raiseNumber) {
  NoteLibraryRaise(code, flags, count, raiseStackPointer, arguments,
                   raiseNumber ? TForeignRaise{library, raiseNumber} : TForeignRaise{});
}

void Veltrix_CallExceptObject(const EXCEPTION_RECORD* record, const CONTEXT* context, uint8_t) {
  TComponentUse use;
  if (!use || !record || !context) return;
  NoteFault(*record, *context);
  // The library raises its own object; the address is the faulting instruction's.
  SetCurrentException({}, reinterpret_cast<uintptr_t>(record->ExceptionAddress), false);
}

void Veltrix_CallCreateThread(const TVeltrixThreadRecord* record) {
  TComponentUse use;
  TVeltrixThreadsList* registry = ThreadsRegistry;
  if (!use || !registry || !record) return;
  registry->RemoveDeadThreads();
  TThreadsWriteLock guard(*registry);
  CopyThreadRecord(*record, *registry->NewRecord(true));
}

void Veltrix_CallResumeThread(HANDLE thread, const TVeltrixThreadRecord* record) {
  TComponentUse use;
  TVeltrixThreadsList* registry = ThreadsRegistry;
  if (!use || !registry || !record || ThreadExceptionState().InProcessing) return;
  TThreadsWriteLock guard(*registry);
  const int index = registry->IndexOfHandle(thread);
  if (index >= 0) CopyThreadRecord(*record, *registry->Items(index));
}

void Veltrix_CallExitThread() {
  if (TComponentUse use; use && ThreadsRegistry) ThreadsRegistry->RemoveCurrentThread();
}
