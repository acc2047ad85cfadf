#pragma once
#include <memory>

#include "capture/ComponentState.h"
#include "capture/Dispatcher.h"
#include "capture/ReplacedFunctions.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/RuntimeModule.h"

// The run-time's handlers and the capture installed for one test, with active options and
// the given handling procedure.
class TInstalledCapture {
 public:
  explicit TInstalledCapture(TProcessExceptionProc procedure) : options_(TVeltrixModuleOptions::Create("", false)) {
    InitializeRuntime();
    options_->SetActive(true);
    RunningModuleOptions = options_.get();
    ProcessExceptionProc = procedure;
    InstallCapture();
  }
  ~TInstalledCapture() {
    RemoveCapture();
    RunningModuleOptions = nullptr;
    FinalizeRuntime();
  }
  TInstalledCapture(const TInstalledCapture&) = delete;
  TInstalledCapture& operator=(const TInstalledCapture&) = delete;

 private:
  std::unique_ptr<TVeltrixModuleOptions> options_;
};
