#include "capture/AddressSpaceReserve.h"

#include <windows.h>

#include <mutex>

#include "capture/PermanentLock.h"

namespace {

constexpr SIZE_T kReserveSize = 0x1000000;

TPermanentLock reserveLock;
void* reserve = nullptr;
int handlingsInProgress = 0;
bool reservedBeforeHandling = false;

void ReserveLocked() {
  if (!reserve) reserve = VirtualAlloc(nullptr, kReserveSize, MEM_RESERVE, PAGE_NOACCESS);
}

void ReleaseLocked() {
  if (reserve) VirtualFree(reserve, 0, MEM_RELEASE);
  reserve = nullptr;
}

// Under Wine the first end of a thread in a process loads the host's unwinding library
// (the host's thread exit unwinds); with no address space left that load fails and ends
// the process, so the handler thread of an out-of-memory report took the program with it
// as it ended. A thread ended while there is room has the library loaded for good. It is
// not waited for: the component of a library starts under the loader's lock, which a new
// thread needs before it runs. So it runs the system's thread end itself, never this
// module's code: a library may be freed before its thread starts.
void EndAThreadOnce() {
  static const bool started = [] {
    const auto endThread = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "ExitThread")));
    HANDLE thread = endThread ? CreateThread(nullptr, 0, endThread, nullptr, 0, nullptr) : nullptr;
    if (thread) CloseHandle(thread);
    return thread != nullptr;
  }();
  (void)started;
}

}  // namespace

void ReserveAddressSpace() {
  EndAThreadOnce();
  std::lock_guard<TPermanentLock> guard(reserveLock);
  ReserveLocked();
}

void ReleaseAddressSpace() {
  std::lock_guard<TPermanentLock> guard(reserveLock);
  ReleaseLocked();
}

bool IsAddressSpaceReserved() {
  std::lock_guard<TPermanentLock> guard(reserveLock);
  return reserve != nullptr;
}

void BeginHandlingRoom() {
  std::lock_guard<TPermanentLock> guard(reserveLock);
  if (handlingsInProgress++ == 0) {
    reservedBeforeHandling = reserve != nullptr;
    ReleaseLocked();
  }
}

void EndHandlingRoom() {
  std::lock_guard<TPermanentLock> guard(reserveLock);
  if (handlingsInProgress == 0) return;
  if (--handlingsInProgress == 0 && reservedBeforeHandling) ReserveLocked();
}
