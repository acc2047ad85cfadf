#include "capture/ReplacedFunctions.h"

#include <unwind.h>

#include <array>
#include <cstring>
#include <string>

#include "capture/AddressSpaceReserve.h"
#include "capture/CodeHooking.h"
#include "capture/ComponentState.h"
#include "capture/ComponentUse.h"
#include "capture/ForwardingMode.h"
#include "capture/Dispatcher.h"
#include "capture/FirstChance.h"
#include "capture/ObjectValidity.h"
#include "options/OptionBits.h"
#include "capture/ThreadExceptionState.h"
#include "capture/ThreadHandles.h"
#include "capture/UnhandledFaultFilter.h"
#include "options/VeltrixModuleOptions.h"
#include "capture/VeltrixThreadsList.h"
#include "rt/ExceptProc.h"
#include "rt/OsExceptions.h"
#include "rt/ProcessEnding.h"
#include "rt/Thread.h"

namespace {

// The system functions, looked up in kernel32 on first use.
template <class Function>
Function SystemFunction(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

using TRaiseException = void(WINAPI*)(DWORD, DWORD, DWORD, const ULONG_PTR*);
using TRtlUnwind = void(WINAPI*)(void*, void*, EXCEPTION_RECORD*, void*);
using TWriteFile = BOOL(WINAPI*)(HANDLE, const void*, DWORD, DWORD*, OVERLAPPED*);
using TCreateThread = HANDLE(WINAPI*)(SECURITY_ATTRIBUTES*, SIZE_T, LPTHREAD_START_ROUTINE, void*, DWORD, DWORD*);
using TResumeThread = DWORD(WINAPI*)(HANDLE);
using TExitThread = void(WINAPI*)(DWORD);

TRaiseException SystemRaiseException() {
  static const auto function = SystemFunction<TRaiseException>("RaiseException");
  return function;
}
TRtlUnwind SystemRtlUnwind() {
  static const auto function = SystemFunction<TRtlUnwind>("RtlUnwind");
  return function;
}
TWriteFile SystemWriteFile() {
  static const auto function = SystemFunction<TWriteFile>("WriteFile");
  return function;
}
TCreateThread SystemCreateThread() {
  static const auto function = SystemFunction<TCreateThread>("CreateThread");
  return function;
}
TResumeThread SystemResumeThread() {
  static const auto function = SystemFunction<TResumeThread>("ResumeThread");
  return function;
}
TExitThread SystemExitThread() {
  static const auto function = SystemFunction<TExitThread>("ExitThread");
  return function;
}

TRaiseHook previousRaiseHook = nullptr;
TEndCatchHook previousEndCatchHook = nullptr;
TExceptProc previousExceptProc = nullptr;
TExceptObjectProc savedConversion = nullptr;
TExitBeginHook previousExitBeginHook = nullptr;

// The thread class's Execute is virtual; its slot in the class's table comes from a
// pointer to the member (the C++ ABI for Itanium: 1 + the slot's byte offset).
struct TExecuteAccess : TThread {
  static int ExecuteSlot() {
    void (TThread::*execute)() = &TExecuteAccess::Execute;
    uintptr_t bits[2];
    std::memcpy(bits, &execute, sizeof bits);
    return static_cast<int>((bits[0] - 1) / sizeof(void*));
  }
};

void** ClassTable(const TThread* object) { return *reinterpret_cast<void** const*>(object); }

using TExecute = void(__attribute__((thiscall)) *)(TThread*);

// Runs on a thread of the class library in place of Execute: notes the thread's stack
// top, and reports an exception that escapes Execute before the class library's own
// thread procedure sees it.
void __attribute__((thiscall)) ThreadExecuteWrapper(TThread* self) {
  void* previous = nullptr;
  DWORD recordThread = 0;
  if (TComponentUse use; use && ThreadsRegistry) {
    TVeltrixThreadsList* registry = ThreadsRegistry;
    TThreadsWriteLock guard(*registry);
    const int index = registry->IndexOfObject(self);
    if (index >= 0) {
      TVeltrixThreadRecord* record = registry->Items(index);
      record->StackTop = StackBase();
      previous = record->PreviousExecute;
      recordThread = record->ThreadID;
    }
  }
  if (!previous) previous = OriginalVirtualMethod(ClassTable(self), TExecuteAccess::ExecuteSlot());
  try {
    reinterpret_cast<TExecute>(previous)(self);
  } catch (...) {
    if (recordThread == GetCurrentThreadId())
      ExceptionManager(CaughtObject(), ExceptAddr(), TOutputChannel::Automatic, ComponentModuleHandle());
    throw;
  }
}

// The start of a thread created through the replaced CreateThread with a start routine
// of the system's kind. The routine travels with the thread rather than only in its
// record, so that a thread resumed after the component shut down still runs it.
struct TRawStart {
  LPTHREAD_START_ROUTINE Start;
  void* Parameter;
};

DWORD WINAPI RawThreadWrapper(void* argument) {
  const TRawStart start = *static_cast<TRawStart*>(argument);
  delete static_cast<TRawStart*>(argument);
  if (TComponentUse use; use && ThreadsRegistry) {
    TVeltrixThreadsList* registry = ThreadsRegistry;
    TThreadsWriteLock guard(*registry);
    const int index = registry->IndexOfThreadID(GetCurrentThreadId());
    if (index >= 0) registry->Items(index)->StackTop = StackBase();
  }
  return start.Start(start.Parameter);
}

// A class-library thread's class is complete only once its constructor has run, after
// the thread was created: its Execute is wrapped when it is first resumed. Threads of the
// component's own classes leave the registry then. False when the record was removed.
bool WrapExecuteOnFirstResume(TVeltrixThreadsList& registry, int index) {
  TVeltrixThreadRecord* record = registry.Items(index);
  if (!record->ThreadObject || record->PreviousExecute) return true;
  if (dynamic_cast<const TComponentThread*>(record->ThreadObject)) {
    registry.Delete(index);
    return false;
  }
  record->PreviousExecute = HookVirtualMethod(ClassTable(record->ThreadObject), TExecuteAccess::ExecuteSlot(),
                                              reinterpret_cast<void*>(&ThreadExecuteWrapper));
  return true;
}

__attribute__((noinline)) void KeepResumerStack(TVeltrixThreadRecord& record) {
  if (!record.CopyNotOwned) delete[] record.StackCopy;
  record.StackCopy = nullptr;
  record.StackCopySize = 0;
  record.CopyNotOwned = false;
  const auto* from = static_cast<const uint8_t*>(__builtin_frame_address(0));
  const uintptr_t top = StackBase();
  if (reinterpret_cast<uintptr_t>(from) >= top) return;
  const size_t size = top - reinterpret_cast<uintptr_t>(from);
  record.StackCopy = new uint8_t[size];
  std::memcpy(record.StackCopy, from, size);
  record.StackCopySize = static_cast<uint32_t>(size);
}

// Import entries of the program and of the C run-time library that the component
// replaces, in the order they are patched.
struct TImportHook {
  const char* Name;
  void* Replacement;
};
const std::array<TImportHook, 6> kImportHooks = {{
    {"RaiseException", reinterpret_cast<void*>(&RaiseExceptionEntry)},
    {"RtlUnwind", reinterpret_cast<void*>(&RtlUnwindEntry)},
    {"WriteFile", reinterpret_cast<void*>(&WriteFileHook)},
    {"CreateThread", reinterpret_cast<void*>(&CreateThreadHook)},
    {"ResumeThread", reinterpret_cast<void*>(&ResumeThreadHook)},
    {"ExitThread", reinterpret_cast<void*>(&ExitThreadHook)},
}};

// The component's own module; and the C run-time library, unless the program's component
// already stands in its imports.
std::vector<std::string> HookedModules() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(ComponentModuleHandle(), path, sizeof path);
  if (ForwardingMode) return {path};
  return {path, "msvcrt.dll"};
}

void HookImportsSilently() {
  const std::vector<std::string> modules = HookedModules();
  for (const TImportHook& hook : kImportHooks) {
    void* original = nullptr;
    try {
      HookImportInModules(modules, "kernel32.dll", true, original, hook.Replacement, hook.Name);
    } catch (const EHookError&) {
      // The routine is missing from this system: nothing to replace.
    }
  }
}

void RegisterCallingThread(TVeltrixThreadsList& registry) {
  TThreadsWriteLock guard(registry);
  TVeltrixThreadRecord* record = registry.NewRecord(true);
  record->ThreadID = GetCurrentThreadId();
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &record->Handle, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  record->StackTop = StackBase();
}

}  // namespace

TThrownObject ThrownObjectOf(const std::exception_ptr& object) {
  // The C++ library's exception_ptr holds the thrown object, which follows its header.
  const void* thrown = *reinterpret_cast<const void* const*>(&object);
  return thrown ? ThrownObjectOf(static_cast<const _Unwind_Exception*>(thrown) - 1) : TThrownObject{};
}

void NoteRaise(const TThrownObject& thrown, uintptr_t address, bool addressIsReturnAddress, const CONTEXT& context) {
  TThreadExceptionState& state = ThreadExceptionState();
  state.RaiseStackPointer = context.Esp;
  state.SavedFrame = state.RaiseStackPointer;
  state.Context = context;
  state.Context.Eax = reinterpret_cast<DWORD>(thrown.Object);
  // A raise address is the return address of a 5-byte call.
  if (addressIsReturnAddress) state.Context.Eip = address - 5;
  state.Context.ContextFlags = kFilledContextFlags;
}

void NoteFault(const EXCEPTION_RECORD& record, const CONTEXT& context) {
  TThreadExceptionState& state = ThreadExceptionState();
  state.SavedFrame = context.Esp;
  state.Context = context;
  state.Context.ContextFlags = kFilledContextFlags;
  if (!CurrentCallStack && EarlyCallStackBuilder && GetCurrentThreadId() == MainThreadID())
    CurrentCallStack = EarlyCallStackBuilder(reinterpret_cast<uint32_t>(record.ExceptionAddress), context.Esp,
                                             StackBase(), GetCurrentThreadId());
}

void CaptureRaiseHook(const TRaiseInfo& raise) {
  TComponentUse use;
  if (!use) return;
  const DWORD lastError = GetLastError();
  TThreadExceptionState& state = ThreadExceptionState();
  if (state.FirstChanceGuard) {
    SetLastError(lastError);
    return;
  }
  // The object being handled raised again (`throw;`, or the application object looking at
  // it) keeps the registers of its first raise: they are the exception's. A fault's object
  // is always new, wherever the heap placed it.
  if (raise.Rethrow && !raise.IsFault && ResumeRaise(raise.Thrown.Object) && state.Context.ContextFlags) {
    state.RaiseStackPointer = raise.Context.Esp;
    state.SavedFrame = state.RaiseStackPointer;
  } else {
    StartRaise(raise.Thrown.Object, raise.Address);
    NoteRaise(raise.Thrown, raise.Address, raise.AddressIsReturnAddress, raise.Context);
  }
  ForwardRaise(raise, RaiseNumberOf(raise.Thrown.Object));
  SetLastError(lastError);
  HandleFirstChance(FirstChanceRaiseOf(raise), false);
}

namespace {

void ReportHandledException(const TThrownObject& caught) {
  TComponentUse use;
  TVeltrixThreadsList* registry = ThreadsRegistry;
  const TVeltrixModuleOptions* options = RunningModuleOptions;
  if (!use || !registry || !options || !(options->BehaviourOptions() & boReportHandledExceptions)) return;
  // Catch blocks of the component's own work on this thread are not the program's.
  const TThreadExceptionState& state = ThreadExceptionState();
  if (state.FirstChanceGuard || state.InDispatch || state.InProcessing || !IsReportableObject(caught)) return;
  if (!registry->MarkHandledOnce(options->BehaviourOptions())) return;
  const uintptr_t address = ExceptAddr();
  const bool languageException = IsLanguageException(caught);
  // The raising stack as the first-chance decision copied it, when it is this exception's.
  const uint32_t raiseNumber = RaiseNumberOf(caught.Object);
  const TStackCopy copy = StackCopyOf(raiseNumber);
  TExceptionNotice notice;
  notice.Handled = true;
  UseStackCopy(copy, raiseNumber, notice);
  HandleException(caught, address, languageException, notice, TOutcomeKind::None, ComponentModuleHandle(),
                  TOutputChannel::Automatic);
}

}  // namespace

void DoneExceptHook(const TThrownObject& caught) {
  ReportHandledException(caught);
  EndRaise(caught.Object);
}

void ExceptProcHook(const TThrownObject& thrown, uintptr_t address) {
  // The run-time passes the address of the thread's last raise only when that raise was
  // this exception's; a raise caught meanwhile (inside the dispatcher) hides it.
  if (!address) address = ExceptAddr();
  if (TComponentUse use; use && address != LastHandledExceptionAddress()) {
    TFirstChanceRaise raise{thrown, address, IsLanguageException(thrown)};
    const TRaiseInfo& last = LastRaise();
    if (last.Thrown.Object == thrown.Object) {
      raise.StackPointer = last.Context.Esp;
      raise.FramePointer = last.Context.Ebp;
    }
    HandleFirstChance(raise, false);
  }
  // Not the component's (it has shut down, or another thread ends the program): the
  // run-time's own procedure reports it, and the run-time ends the thread or the process.
  const TRaiseInfo& last = LastRaise();
  if (!ComponentServesCallingThread() && !(last.Thrown.Object == thrown.Object && last.Reported))
    previousExceptProc(thrown, address);
}

std::exception_ptr ExceptObjectHook(const EXCEPTION_RECORD& record, const CONTEXT& context) {
  std::exception_ptr object = savedConversion(record, context);
  if (TComponentUse use; use) {
    NoteFault(record, context);
    TThreadExceptionState& state = ThreadExceptionState();
    state.FaultRecord = record;
    state.FaultObject = ThrownObjectOf(object).Object;
    ForwardFault(record, context);
  }
  return object;
}

void WINAPI RaiseExceptionEntry(DWORD code, DWORD flags, DWORD count, const ULONG_PTR* arguments) {
  if (ComponentActive) ThreadExceptionState().RaiseStackPointer = reinterpret_cast<uintptr_t>(&code) + 16;
  SystemRaiseException()(code, flags, count, arguments);
}

void WINAPI RtlUnwindEntry(void* targetFrame, void* targetAddress, EXCEPTION_RECORD* record, void* returnValue) {
  if (TComponentUse use; use && record && record->ExceptionCode >= 0xC0000005 && record->ExceptionCode <= 0xC000013A &&
      record->ExceptionFlags == EXCEPTION_UNWINDING && record->NumberParameters == 2 && savedConversion) {
    ThreadExceptionState().RaiseStackPointer = reinterpret_cast<uintptr_t>(&targetFrame);
    CONTEXT context{};
    std::exception_ptr object = savedConversion(*record, context);
    if (const TThrownObject thrown = ThrownObjectOf(object); thrown.Object) {
      StartRaise(thrown.Object, reinterpret_cast<uintptr_t>(record->ExceptionAddress));
      TFirstChanceRaise raise{thrown, reinterpret_cast<uintptr_t>(record->ExceptionAddress), false};
      HandleFirstChance(raise, true);
    }
  }
  SystemRtlUnwind()(targetFrame, targetAddress, record, returnValue);
}

TStandardOutputObserver StandardOutputObserver = nullptr;

BOOL WINAPI WriteFileHook(HANDLE file, const void* buffer, DWORD count, DWORD* written, OVERLAPPED* overlapped) {
  if (TComponentUse use; use && buffer && file == GetStdHandle(STD_OUTPUT_HANDLE))
    if (const TStandardOutputObserver observer = StandardOutputObserver) observer(buffer, count);
  return SystemWriteFile()(file, buffer, count, written, overlapped);
}

HANDLE WINAPI CreateThreadHook(SECURITY_ATTRIBUTES* attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                               void* parameter, DWORD flags, DWORD* threadID) {
  TComponentUse use;
  TVeltrixThreadsList* registry = ThreadsRegistry;
  if (!use || !registry) return SystemCreateThread()(attributes, stackSize, start, parameter, flags, threadID);
  registry->RemoveDeadThreads();
  TVeltrixThreadRecord* record = registry->NewRecord(false);
  record->Parameter = parameter;
  LPTHREAD_START_ROUTINE actualStart = start;
  void* actualParameter = parameter;
  if (start == TThread::StartRoutine()) {
    record->StartFunction = reinterpret_cast<void*>(start);
    record->ThreadObject = static_cast<TThread*>(parameter);
  } else {
    record->RawStart = reinterpret_cast<void*>(start);
    actualStart = RawThreadWrapper;
    actualParameter = new TRawStart{start, parameter};
  }
  DWORD id = 0;
  HANDLE handle =
      SystemCreateThread()(attributes, stackSize, actualStart, actualParameter, flags | CREATE_SUSPENDED, &id);
  if (!handle) {
    if (actualParameter != parameter) delete static_cast<TRawStart*>(actualParameter);
    registry->FreeRecord(record);
    return nullptr;
  }
  record->ThreadID = id;
  DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &record->Handle, 0, FALSE, DUPLICATE_SAME_ACCESS);
  {
    TThreadsWriteLock guard(*registry);
    registry->Add(record);
    ForwardThreadCreated(*record);
  }
  if (threadID) *threadID = id;
  if (!(flags & CREATE_SUSPENDED)) ResumeThreadHook(handle);
  return handle;
}

DWORD WINAPI ResumeThreadHook(HANDLE thread) {
  TComponentUse use;
  TVeltrixThreadsList* registry = ThreadsRegistry;
  if (use && registry && !ThreadExceptionState().InProcessing) {
    TThreadsWriteLock guard(*registry);
    const int index = registry->IndexOfHandle(thread);
    if (index >= 0 && WrapExecuteOnFirstResume(*registry, index)) {
      TVeltrixThreadRecord& record = *registry->Items(index);
      record.ResumerID = GetCurrentThreadId();
      KeepResumerStack(record);
      ForwardThreadResumed(thread, record);
    }
  }
  return SystemResumeThread()(thread);
}

void WINAPI ExitThreadHook(DWORD exitCode) {
  if (TComponentUse use; use && ThreadsRegistry) {
    ThreadsRegistry->RemoveCurrentThread();
    ForwardThreadExit();
  }
  SystemExitThread()(exitCode);
  __builtin_unreachable();
}

void CreateThreadsRegistry() {
  ThreadsRegistry = new TVeltrixThreadsList;
  RegisterCallingThread(*ThreadsRegistry);
}

void FreeThreadsRegistry() {
  TVeltrixThreadsList* registry = ThreadsRegistry;
  ThreadsRegistry = nullptr;
  delete registry;
}

void InstallCapture() {
  HookInit();
  CreateThreadsRegistry();
  ReserveAddressSpace();
  previousRaiseHook = RaiseHook;
  RaiseHook = CaptureRaiseHook;
  previousEndCatchHook = EndCatchHook;
  EndCatchHook = DoneExceptHook;
  previousExceptProc = ExceptProc;
  ExceptProc = ExceptProcHook;
  savedConversion = ExceptObjProc;
  ExceptObjProc = ExceptObjectHook;
  previousExitBeginHook = ExitBeginHook;
  ExitBeginHook = WaitForComponentUses;
  HookImportsSilently();
  InstallUnhandledFaultFilter();
  SwitchComponentOn();
}

void RemoveCapture() {
  SwitchComponentOff();
  RemoveUnhandledFaultFilter();
  ExitBeginHook = previousExitBeginHook;
  ExceptObjProc = savedConversion;
  ExceptProc = previousExceptProc;
  EndCatchHook = previousEndCatchHook;
  RaiseHook = previousRaiseHook;
  HookDone();
  FreeThreadsRegistry();
  ReleaseAddressSpace();
}
