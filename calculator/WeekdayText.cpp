/*
 * Builds weekday texts with the runtime's date formatting; a value without a day part yields
 * nothing.
 */
#include "WeekdayText.h"

#include "Calendar.h"
#include "rt/FormatDateTime.h"

std::string WeekdayNameText(bool longName, TDateTime x) { return FormatDateTime(longName ? "dddd" : "ddd", x); }

std::string DateWithWeekdayText(TDateTime x) {
  if (DayPart(x) == 0) return {};
  return DateToStr(x) + " (" + WeekdayNameText(true, x) + ")";
}
