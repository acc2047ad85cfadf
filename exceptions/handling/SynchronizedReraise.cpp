/*
 * Holds one call-stack list from a raise inside a synchronised method until the next raise asks
 * for it. The list is handed over only when that raise comes from ReraiseSynchronizedException.
 */
#include "handling/SynchronizedReraise.h"

#include "capture/VeltrixStackList.h"
#include "rt/RemadeAfterExit.h"
#include "rt/Synchronize.h"

namespace {

// The routine only calls the run-time's rethrow: its raise lies within its first bytes.
constexpr uintptr_t kReraiseReach = 0x40;

std::unique_ptr<TVeltrixStackList> keptStack;
const TRemadeAfterExit keptStackRemade(keptStack);

// An address counts when it lies within the first 0x40 bytes from the routine's entry point.
bool IsSynchronizedReraise(uintptr_t address) {
  const auto start = reinterpret_cast<uintptr_t>(&ReraiseSynchronizedException);
  return address >= start && address < start + kReraiseReach;
}

}  // namespace

void KeepSynchronizedCallStack(std::unique_ptr<TVeltrixStackList> stack) { keptStack = std::move(stack); }

std::unique_ptr<TVeltrixStackList> TakeSynchronizedCallStack(uintptr_t address) {
  // The kept list is moved out before the test, so every take clears it, whether the address
  // matches or not.
  std::unique_ptr<TVeltrixStackList> stack = std::move(keptStack);
  return IsSynchronizedReraise(address) ? std::move(stack) : nullptr;
}
