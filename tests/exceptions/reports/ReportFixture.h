#pragma once
#include <map>
#include <memory>
#include <string>

#include "capture/VeltrixModulesList.h"
#include "capture/VeltrixProcessesList.h"
#include "capture/VeltrixStackList.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/ReportComposer.h"

// A report's inputs made up for the tests: two modules, two processes, and a call stack of
// the exception thread, a second running thread, a calling-thread stack and a leaked
// block, with an entry the report hides (kind 0) and one without a line.
class TReportFixture : public TReportSources {
 public:
  TReportFixture();

  std::string GeneralValue(int header, int item) override;
  bool ActiveControlsAllowed() override { return activeControlsAllowed; }
  TThreadCaptionInfo ThreadInfo(uint32_t threadID) override;
  TMachineSections MachineSections() override { return machine; }

  TReportInputs Inputs() const;
  TVeltrixStackEntry* AddEntry(TStackEntryKind kind, uint32_t thread, uint32_t address, int module,
                               const std::string& unit, const std::string& procedure, int line);

  std::unique_ptr<TVeltrixModuleOptions> options;
  TVeltrixModulesList modules;
  TVeltrixProcessesList processes;
  TVeltrixStackList stack;
  std::map<std::string, std::string> values;  // "H.I" -> value
  std::map<uint32_t, TThreadCaptionInfo> threads;
  TMachineSections machine;
  bool activeControlsAllowed = true;
};

// A stack of `threads` threads with `entries` line-level entries each.
void FillLargeStack(TReportFixture& fixture, int threads, int entries);
