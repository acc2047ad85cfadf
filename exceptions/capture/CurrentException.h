#pragma once
#include <windows.h>

#include <cstdint>

#include "rt/ThrownObject.h"

// The process-wide record of the exception the component looks at now (the first-chance
// decision sets it; the dispatcher clears it when a handling ends). The last object and
// the last address keep the latest non-null values.
struct TCurrentException {
  TThrownObject Object;
  uintptr_t Address = 0;
  bool AddressIsReturnAddress = false;
  TThrownObject LastObject;
  uintptr_t LastAddress = 0;
};

void SetCurrentException(const TThrownObject& object, uintptr_t address, bool addressIsReturnAddress);
void ClearCurrentException();
TCurrentException CurrentException();
