/*
 * Holds the process-wide exception record under one lock; each call copies whole fields in or out
 * while holding it.
 */
#include "capture/CurrentException.h"

#include <mutex>

#include "capture/PermanentLock.h"

namespace {

TPermanentLock recordLock;
TCurrentException record;

}  // namespace

void SetCurrentException(const TThrownObject& object, uintptr_t address, bool addressIsReturnAddress) {
  std::lock_guard<TPermanentLock> guard(recordLock);
  record.Object = object;
  record.Address = address;
  record.AddressIsReturnAddress = addressIsReturnAddress;
  // Null objects, zero addresses and clearing all leave the last ones as they were.
  if (object.Object) record.LastObject = object;
  if (address) record.LastAddress = address;
}

void ClearCurrentException() {
  std::lock_guard<TPermanentLock> guard(recordLock);
  record.Object = {};
  record.Address = 0;
  record.AddressIsReturnAddress = false;
}

TCurrentException CurrentException() {
  std::lock_guard<TPermanentLock> guard(recordLock);
  return record;
}
