#include "rt/LoaderLock.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace {

// Where the 32-bit process block keeps the address of the loader's lock.
constexpr size_t kLoaderLock = 0xA0;

// Neither an error nor a warning: the unhandled-exception filters that report faults
// leave it alone.
constexpr DWORD kLeaveNotification = 0x6E71C001;

const CRITICAL_SECTION* LoaderLock() {
  uintptr_t block;
  asm volatile("movl %%fs:0x30, %0" : "=r"(block));
  return *reinterpret_cast<const CRITICAL_SECTION* const*>(block + kLoaderLock);
}

}  // namespace

bool LoaderLockHeldByCallingThread() {
  const CRITICAL_SECTION* section = LoaderLock();
  return section && static_cast<DWORD>(reinterpret_cast<uintptr_t>(section->OwningThread)) == GetCurrentThreadId();
}

void LeaveLoaderNotification() {
  RaiseException(kLeaveNotification, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  __builtin_unreachable();
}
