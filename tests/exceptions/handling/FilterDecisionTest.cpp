/*
 * Checks how DecideByFilters and FindMatchingFilter turn the options' exception filters into a
 * handler, a dialog type, an after-action and a message for one thrown object. Each test builds
 * fresh options, adds filters in order, and passes the thrown object as its address and run-time
 * type. The table runs under the options' dialog type 1, so a different expected dialog type shows
 * that the filter's choice replaced it.
 */
#include "handling/FilterDecision.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>

#include "options/VeltrixModuleOptions.h"
#include "rt/StandardErrors.h"

namespace {

template <class T>
TThrownObject Thrown(T& object) {
  // typeid of the referenced object gives its dynamic class, which is the class the filters are
  // compared against.
  return {&object, &typeid(object)};
}

// The brace order is: active, class name, message, handled state, dialog choice, handler kind,
// after action.
TVeltrixExceptionFilter Filter(const std::string& className, uint8_t handledState, uint8_t dialogChoice,
                               uint8_t handlerKind, uint8_t afterAction = 0, const std::string& message = {}) {
  return {true, className, message, handledState, dialogChoice, handlerKind, afterAction};
}

// From the table: names match regardless of case and trailing blanks, and also by ancestor name,
// but not by descendant name. Handled state 1 matches only handled exceptions and 2 only unhandled
// ones. With no match, the result is Component, the options' dialog, and not chosen by a filter.
struct TCase {
  const char* Name;
  TVeltrixExceptionFilter Filter;
  bool Handled;
  TFilterHandler Handler;
  uint8_t DialogType;  // with the options' dialog type 1
  bool ChosenByFilter;
};

// An EConvertError (ancestors Exception) raised while the options' dialog type is 1.
const TCase kCases[] = {
    {"no filter matches another class", Filter("EMathError", 0, 4, 0), false, TFilterHandler::Component, 1, false},
    {"handler kind 0 drops it", Filter("EConvertError", 0, 0, 0), false, TFilterHandler::None, 0, true},
    {"handler kind 1 hands it on", Filter("econverterror ", 0, 1, 1), false, TFilterHandler::Standard, 1, true},
    {"handler kind 2, ancestor by name", Filter("Exception", 0, 2, 2), false, TFilterHandler::Component, 1, true},
    {"dialog choice 3 is the classic dialog", Filter("EConvertError", 0, 3, 2), false, TFilterHandler::Component, 2,
     true},
    {"dialog choice 4 is the detailed dialog", Filter("EConvertError", 0, 4, 2), false, TFilterHandler::Component, 3,
     true},
    {"handled only, for an unhandled one", Filter("EConvertError", 1, 4, 0), false, TFilterHandler::Component, 1,
     false},
    {"handled only, for a handled one", Filter("EConvertError", 1, 4, 0), true, TFilterHandler::None, 3, true},
    {"unhandled only, for a handled one", Filter("EConvertError", 2, 4, 0), true, TFilterHandler::Component, 1, false},
    {"a descendant's filter does not match", Filter("EConvertErrorX", 0, 4, 0), false, TFilterHandler::Component, 1,
     false},
};

TEST(FilterDecision, TableOfFilters) {
  EConvertError error("bad text");
  for (const TCase& c : kCases) {
    // Fresh options on each pass, so that only this case's filter is in the list.
    auto options = TVeltrixModuleOptions::Create("", false);
    options->SetExceptionDialogType(1);
    options->SetUseFilters(true);
    options->ExceptionsFilters().Add(c.Filter);
    const TFilterDecision decision = DecideByFilters(*options, Thrown(error), c.Handled, TOutcomeKind::None);
    EXPECT_EQ(decision.Handler, c.Handler) << c.Name;
    EXPECT_EQ(decision.DialogType, c.DialogType) << c.Name;
    EXPECT_EQ(decision.DialogChosenByFilter, c.ChosenByFilter) << c.Name;
  }
}

TEST(FilterDecision, FirstActiveMatchWinsAndCarriesItsActionAndMessage) {
  auto options = TVeltrixModuleOptions::Create("", false);
  options->SetUseFilters(true);
  TVeltrixExceptionFilter inactive = Filter("Exception", 0, 2, 0);
  inactive.IsActive = false;
  options->ExceptionsFilters().Add(inactive);
  options->ExceptionsFilters().Add(Filter("std::exception", 0, 2, 2, 2, "Sorry, %QUILLORY_FILTER_TEST%"));
  options->ExceptionsFilters().Add(Filter("std::logic_error", 0, 4, 0, 1));
  // This must be set before the decision, which expands %QUILLORY_FILTER_TEST% in the message to
  // give "Sorry, out of range".
  SetEnvironmentVariableA("QUILLORY_FILTER_TEST", "out of range");
  std::out_of_range error("index");
  // Index 0 is inactive and skipped. std::exception, an ancestor of out_of_range, matches at index
  // 1 before std::logic_error is reached.
  EXPECT_EQ(FindMatchingFilter(options->ExceptionsFilters(), Thrown(error), false), 1);
  const TFilterDecision decision = DecideByFilters(*options, Thrown(error), false, TOutcomeKind::None);
  EXPECT_EQ(decision.AfterAction, 2);
  EXPECT_EQ(decision.OverrideMessage, "Sorry, out of range");
}

TEST(FilterDecision, FiltersOffOrSynchronizedExceptionsTakeTheNormalRoad) {
  auto options = TVeltrixModuleOptions::Create("", false);
  options->SetExceptionDialogType(3);
  options->ExceptionsFilters().Add(Filter("Exception", 0, 0, 0));
  options->SetUseFilters(false);
  EConvertError error("bad text");
  // The Exception filter would drop the error (handler kind 0), but with filters off it is never
  // consulted.
  EXPECT_EQ(DecideByFilters(*options, Thrown(error), false, TOutcomeKind::None).Handler, TFilterHandler::Component);
  options->SetUseFilters(true);
  const TFilterDecision synchronized =
      DecideByFilters(*options, Thrown(error), false, TOutcomeKind::SynchronizeDispatcher);
  // A SynchronizeDispatcher outcome skips the filters even while they are on, so the options'
  // dialog type 3 stays.
  EXPECT_EQ(synchronized.Handler, TFilterHandler::Component);
  EXPECT_EQ(synchronized.DialogType, 3);
}

}  // namespace
