#pragma once
#include <cstdint>
#include <string>

#include "capture/HandlerSearch.h"
#include "rt/ThrownObject.h"

class TVeltrixModuleOptions;
class TVeltrixExceptionsFilters;

// Who handles an exception: 0 nobody (dropped without a report), 1 the caller's standard
// handling, 2 the component.
enum class TFilterHandler : uint8_t { None = 0, Standard = 1, Component = 2 };

// What the exception filters decide for one exception.
struct TFilterDecision {
  TFilterHandler Handler = TFilterHandler::Component;
  uint8_t DialogType = 0;  // 0 none, 1 message box, 2 classic, 3 detailed
  bool DialogChosenByFilter = false;
  uint8_t AfterAction = 0;  // 0 nothing, 1 terminate, 2 restart
  std::string OverrideMessage;
};

// The index of the first filter, in list order, that is active, whose handled-state
// selector fits (0 any, 1 handled only, 2 unhandled only) and whose class name is the
// exception's class or one of its ancestors, by name; -1 when none.
int FindMatchingFilter(const TVeltrixExceptionsFilters& filters, const TThrownObject& thrown, bool handled);

// The decision for an exception: without filters (off, or the exception comes back from
// the synchronisation dispatcher) or without a match, the component handles it with the
// options' dialog type. A filter's message has its %NAME% references expanded.
TFilterDecision DecideByFilters(const TVeltrixModuleOptions& options, const TThrownObject& thrown, bool handled,
                                TOutcomeKind outcome);
