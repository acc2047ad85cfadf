#pragma once
#include "options/VeltrixModuleOptions.h"

// The options of the running module. Every notified change is published in the module's
// shared options block, where the other modules of the process read it; switching the
// component or its freeze option on the running options starts or stops the watchdog.
class TVeltrixModuleOptionsEx : public TVeltrixModuleOptions {
 public:
  using TVeltrixModuleOptions::TVeltrixModuleOptions;

  void Changed() override;
  void SetActive(bool value) override;
  void SetFreezeActivate(bool value) override;

 private:
  void ApplyWatchdogSwitch();
};
