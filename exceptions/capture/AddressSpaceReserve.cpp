#include "capture/AddressSpaceReserve.h"

#include <windows.h>

#include <mutex>

namespace {

constexpr SIZE_T kReserveSize = 0x1000000;

std::mutex reserveLock;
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

}  // namespace

void ReserveAddressSpace() {
  std::lock_guard<std::mutex> guard(reserveLock);
  ReserveLocked();
}

void ReleaseAddressSpace() {
  std::lock_guard<std::mutex> guard(reserveLock);
  ReleaseLocked();
}

bool IsAddressSpaceReserved() {
  std::lock_guard<std::mutex> guard(reserveLock);
  return reserve != nullptr;
}

void BeginHandlingRoom() {
  std::lock_guard<std::mutex> guard(reserveLock);
  if (handlingsInProgress++ == 0) {
    reservedBeforeHandling = reserve != nullptr;
    ReleaseLocked();
  }
}

void EndHandlingRoom() {
  std::lock_guard<std::mutex> guard(reserveLock);
  if (handlingsInProgress == 0) return;
  if (--handlingsInProgress == 0 && reservedBeforeHandling) ReserveLocked();
}
