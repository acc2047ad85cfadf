#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "reports/ReportComposer.h"
#include "rt/DateTime.h"
#include "rt/ThrownObject.h"

class TVeltrixModuleOptions;
class TVeltrixThreadsList;

// What the handling knows of the exception being reported.
struct TExceptionFacts {
  TThrownObject Object;
  uint32_t Address = 0;
  uint32_t StackPointer = 0;                 // at the raise
  const CONTEXT* Context = nullptr;          // null when none was captured
  const EXCEPTION_RECORD* Record = nullptr;  // the system's record of a converted fault
  TDateTime ProgramStart = 0;
  TDateTime HandlingStart = 0;  // the exception's time
  std::string FocusedControlClass, FocusedControlText;
  std::string EmailAddress;  // held from the classic dialog
  bool WebOrConsoleProgram = false;
  uint32_t StackAddress = 0;  // where the bytes at StackPointer lay when they are a copy of the stack
};

// The exception's class name and message as the report shows them, kept for the bug
// identifier and the environment of the handling.
extern std::string ExceptionClassText;
extern std::string ExceptionMessageText;

// "Unknown exception type" for anything that is not a valid object.
std::string GetExceptionClassName(const TThrownObject& object);
// The message with a final full stop; an access violation names the module and the
// operation (the record's first word: 0 read, 8 execution, else write); "Unknown error
// message." for anything that is no exception.
std::string GetExceptionMessageText(const TExceptionFacts& facts);

// The running process as the report's source: the system's values, the thread
// registry's priorities and thread classes, the memory around the fault. Made for each
// report: it sets ExceptionClassText and ExceptionMessageText, whether the report shows
// them or not.
class TLiveReportSources : public TReportSources {
 public:
  TLiveReportSources(const TVeltrixModuleOptions& options, const TExceptionFacts& facts, TVeltrixThreadsList* threads);

  std::string GeneralValue(int header, int item) override;
  bool ActiveControlsAllowed() override { return !facts_.WebOrConsoleProgram; }
  TThreadCaptionInfo ThreadInfo(uint32_t threadID) override;
  TMachineSections MachineSections() override;

 private:
  std::string ApplicationValue(int item);
  std::string ExceptionValue(int item);
  std::string UserValue(int item);
  std::string ActiveControlValue(int item);
  std::string ComputerValue(int item);
  std::string SystemValue(int item);

  const TVeltrixModuleOptions& options_;
  const TExceptionFacts& facts_;
  TVeltrixThreadsList* threads_;
  std::vector<std::string> network_;
};
