/*
 * Makes each change publish the options, serialized after a version byte of 1, and lets switches
 * on the running options start or stop the freeze watchdog.
 */
#include "capture/VeltrixModuleOptionsEx.h"

#include "capture/ComponentState.h"
#include "capture/FreezeThread.h"
#include "capture/SharedOptionsBlock.h"
#include "io/MemoryStream.h"

void TVeltrixModuleOptionsEx::Changed() {
  TVeltrixModuleOptions::Changed();
  TMemoryStream stream;
  const uint8_t version = 1;
  stream.Write(&version, sizeof version);
  SaveToStream(stream);
  PublishModuleOptions(stream.Bytes());
}

void TVeltrixModuleOptionsEx::SetActive(bool value) {
  // Decided before the base setter runs, since afterwards Active already holds the new value; only
  // a real change on the running options reaches the watchdog.
  const bool switches = this == RunningModuleOptions && value != Active();
  TVeltrixModuleOptions::SetActive(value);
  if (switches) ApplyWatchdogSwitch();
}

void TVeltrixModuleOptionsEx::SetFreezeActivate(bool value) {
  const bool switches = this == RunningModuleOptions && value != FreezeActivate();
  TVeltrixModuleOptions::SetFreezeActivate(value);
  if (switches) ApplyWatchdogSwitch();
}

void TVeltrixModuleOptionsEx::ApplyWatchdogSwitch() {
  if (Active() && FreezeActivate())
    StartFreezeThread();
  else
    StopFreezeThread();
}
