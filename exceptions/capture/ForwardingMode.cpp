/*
 * Passes this module's raises, faults, thread events and exceptions to the component of the
 * program's main executable, through entries that executable exports. HostEntry looks each entry
 * up by name and yields null outside forwarding mode or when the entry is missing, so every
 * Forward routine then does nothing.
 */
#include "capture/ForwardingMode.h"

#include "capture/HostEntries.h"

std::atomic<bool> ForwardingMode = false;

namespace {

template <class TEntry>
TEntry HostEntry(const char* name) {
  if (!ForwardingMode) return nullptr;
  // GetModuleHandleA(nullptr) is the process's executable, not this library.
  return reinterpret_cast<TEntry>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), name)));
}

}  // namespace

void ForwardRaise(const TRaiseInfo& raise, uint32_t raiseNumber) {
  // Faults do not go out through this routine.
  if (!ForwardingMode || raise.IsFault) return;
  const ULONG_PTR arguments[7] = {raise.Address,      reinterpret_cast<ULONG_PTR>(raise.Thrown.Object),
                                  raise.Context.Ebx,  raise.Context.Esi,
                                  raise.Context.Edi,  raise.Context.Ebp,
                                  raise.Context.Esp};
  // A program whose component numbers no raises gets the raise alone.
  if (const auto entry = HostEntry<decltype(&Veltrix_CallNumberedRaise)>("Veltrix_CallNumberedRaise"))
    entry(kLanguageExceptionCode, EXCEPTION_NONCONTINUABLE, 7, raise.Context.Esp, arguments, ComponentModuleHandle(),
          raiseNumber);
  else if (const auto entry = HostEntry<decltype(&Veltrix_CallGeneralRaise)>("Veltrix_CallGeneralRaise"))
    entry(kLanguageExceptionCode, EXCEPTION_NONCONTINUABLE, 7, raise.Context.Esp, arguments);
}

void ForwardFault(const EXCEPTION_RECORD& record, const CONTEXT& context) {
  if (const auto entry = HostEntry<decltype(&Veltrix_CallExceptObject)>("Veltrix_CallExceptObject"))
    entry(&record, &context, 0);
}

void ForwardThreadCreated(const TVeltrixThreadRecord& record) {
  if (const auto entry = HostEntry<decltype(&Veltrix_CallCreateThread)>("Veltrix_CallCreateThread")) entry(&record);
}

void ForwardThreadResumed(HANDLE thread, const TVeltrixThreadRecord& record) {
  if (const auto entry = HostEntry<decltype(&Veltrix_CallResumeThread)>("Veltrix_CallResumeThread"))
    entry(thread, &record);
}

void ForwardThreadExit() {
  if (const auto entry = HostEntry<decltype(&Veltrix_CallExitThread)>("Veltrix_CallExitThread")) entry();
}

// `result` is left unchanged when false is returned.
bool ForwardException(void* object, uintptr_t address, uint8_t channel, HMODULE module, bool& result) {
  const auto entry = HostEntry<TExportedExceptionManager>("ExceptionManager");
  if (!entry) return false;
  result = entry(object, address, channel, module) != 0;
  return true;
}

HMODULE ComponentModuleHandle() {
  HMODULE module = nullptr;
  // The handle of the module containing this function's own code; the reference count is left as
  // it is, so nothing needs freeing.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<const char*>(&ComponentModuleHandle), &module);
  return module;
}
