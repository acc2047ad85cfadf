/*
 * Decides, from the options' exception filters, who handles an exception and which dialog it gets.
 * The first active filter whose handled state fits and whose class name is the exception's class
 * or an ancestor decides. Otherwise the options' defaults stand.
 */
#include "handling/FilterDecision.h"

#include "capture/ObjectValidity.h"
#include "options/HostServices.h"
#include "options/VeltrixExceptionsFilters.h"
#include "options/VeltrixModuleOptions.h"

namespace {

bool HandledStateFits(uint8_t selector, bool handled) {
  switch (selector) {
    case 0: return true;
    case 1: return handled;
    case 2: return !handled;
    // An unknown selector matches nothing, so its filter is never chosen.
    default: return false;
  }
}

// A filter's dialog choice as a dialog type: 0 none, 1 the options' own, 2 to 4 the
// message box, the classic and the detailed dialog.
uint8_t DialogTypeOf(uint8_t choice, uint8_t optionsDialogType) {
  switch (choice) {
    // Example: choice 1 with an options dialog type of 3 keeps 3; choice 3 gives 2 whatever the
    // options say; any choice above 4 gives no dialog.
    case 1: return optionsDialogType;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
  }
}

}  // namespace

int FindMatchingFilter(const TVeltrixExceptionsFilters& filters, const TThrownObject& thrown, bool handled) {
  // List order decides: a filter for a base class placed ahead of one for its descendant also
  // catches the descendant.
  for (int i = 0; i < filters.Count(); ++i) {
    const TVeltrixExceptionFilter& filter = filters.Items(i);
    if (filter.IsActive && HandledStateFits(filter.HandledState, handled) &&
        InheritsFromClassName(thrown, filter.ExceptionClassName))
      return i;
  }
  return -1;
}

TFilterDecision DecideByFilters(const TVeltrixModuleOptions& options, const TThrownObject& thrown, bool handled,
                                TOutcomeKind outcome) {
  TFilterDecision decision;
  decision.DialogType = options.ExceptionDialogType();
  if (outcome == TOutcomeKind::SynchronizeDispatcher || !options.UseFilters()) return decision;
  const int index = FindMatchingFilter(options.ExceptionsFilters(), thrown, handled);
  if (index < 0) return decision;
  const TVeltrixExceptionFilter& filter = options.ExceptionsFilters().Items(index);
  decision.Handler = static_cast<TFilterHandler>(filter.HandlerKind);
  decision.AfterAction = filter.AfterAction;
  decision.DialogType = DialogTypeOf(filter.DialogChoice, options.ExceptionDialogType());
  decision.DialogChosenByFilter = true;
  decision.OverrideMessage = ExpandEnvVars(filter.ExceptionMessage);
  return decision;
}
