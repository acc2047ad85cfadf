/*
 * Runs the date actions of the Count and Compare pages from start dates near 1900 and near both
 * ends of the pickers' range. Each run checks the date the report names, whether the note about
 * dates no picker can show appears, and which picker keeps its date. A second test types
 * unreadable text into number fields. It expects a warning box, answered from another thread, that
 * names the text and the field, while the pane stays empty and no picker moves.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "BoxAnswer.h"
#include "Calendar.h"
#include "MainFormTest.h"
#include "QuilloryForm.h"

// Results of the Count and Compare pages around the pickers' calendar and day 0, and the
// number fields' refusal of text they cannot read, in the main window built in the test.
namespace {

// Builds a date with a whole hour, e.g. At(1899, 12, 1, 10) is 10:00 on 1 Dec 1899.
TDateTime At(int year, int month, int day, int hour = 0) {
  return ComposeDateTime(MakeDate(year, month, day), MakeTime(hour, 0, 0, 0));
}

class CalculatorResultsTest : public MainFormTest {
 protected:
  std::string Pane() const { return form_->Editor->Text(); }
};

// Packs the picker's date as yyyymmdd, so 9 Jan 1900 becomes 19000109.
int DateOf(const TDateTimePicker* picker) {
  const TDateTime x = picker->DateTime();
  return YearPart(x) * 10000 + MonthPart(x) * 100 + DayPart(x);
}

}  // namespace

TEST_F(CalculatorResultsTest, FoundAndComputedDatesAreRightAroundDayZeroAndNamedWhenNoPickerCanShowThem) {
  TFrmQuillory& form = *form_;
  // The report carries this tail exactly when the changed picker cannot take the result.
  const std::string unshown = "]: they hold dates from September 14, 1752 to December 31, 9999. They keep their dates.";
  // In the first case Dec 1 to Jan 9 spans 40 days with both ends counted. In the second, Sep 6 to
  // Oct 5 spans 30 days, and Sep 6, 1752 lies before the pickers' first date, so the start picker
  // keeps its 2000 date.
  const struct {
    const char* what;
    TDateTimePicker* start;
    TDateTimePicker* end;
    TDateTime startValue, endValue;
    const char* amount;
    TAction* action;
    const char* reported;   // the computed date as the report names it
    bool shown;             // whether the changed picker takes it
    TDateTimePicker* changed;
    int expectedDate;       // the changed picker's date afterwards
  } cases[] = {
      {"40 counted days from 1 Dec 1899 10:00", form.DateTimePickerListStart, form.DateTimePickerListEnd,
       At(1899, 12, 1, 10), At(2000, 1, 1), "40", form.ActionAddDaysToCount, "the end date[Tuesday, January 9, 1900]",
       true, form.DateTimePickerListEnd, 19000109},
      {"30 counted days back from 5 Oct 1752", form.DateTimePickerListStart, form.DateTimePickerListEnd,
       At(2000, 1, 1), At(1752, 10, 5), "30", form.ActionSubtractDaysToCount,
       "the start date[Wednesday, September 6, 1752]", false, form.DateTimePickerListStart, 20000101},
      {"1 year back from 1 Jan 1753", form.DateTimePickerDateStart, form.DateTimePickerDateEnd, At(1753, 1, 1, 12),
       At(2000, 1, 1), "1", form.ActionSubtract, "Saturday, January 1, 1752", false, form.DateTimePickerDateEnd,
       20000101},
      {"1 day on from 30 Dec 9999 12:00", form.DateTimePickerDateStart, form.DateTimePickerDateEnd,
       At(9999, 12, 30, 12), At(2000, 1, 1), "1", form.ActionAddAdvanced, "Friday, December 31, 9999", false,
       form.DateTimePickerDateEnd, 20000101},
  };
  form.CheckBoxStartDate->SetChecked(true);
  form.CheckBoxEndDate->SetChecked(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    form.Editor->Clear();
    c.start->SetDateTime(c.startValue);
    c.end->SetDateTime(c.endValue);
    form.DateTimePickerTimeStart->SetDateTime(c.startValue);
    form.DateTimePickerTimeEnd->SetDateTime(c.endValue);
    const bool onCompare = c.action == form.ActionSubtract || c.action == form.ActionAddAdvanced;
    form.SpinEditDaysToCount->SetText(c.amount);
    // All delta fields go to zero first, so only the one set below carries the amount.
    for (TSpinEdit* spin : {form.SpinEditYear, form.SpinEditMonth, form.SpinEditWeek, form.SpinEditDay,
                            form.SpinEditHour, form.SpinEditMinute, form.SpinEditSecond})
      spin->SetValue(0);
    (c.action == form.ActionSubtract ? form.SpinEditYear : form.SpinEditDay)->SetText(onCompare ? c.amount : "0");
    ASSERT_TRUE(c.action->Execute());
    const std::string pane = Pane();
    EXPECT_NE(pane.find(c.reported), std::string::npos) << pane;
    EXPECT_EQ(pane.find(unshown) != std::string::npos, !c.shown) << pane;
    EXPECT_EQ(DateOf(c.changed), c.expectedDate);
    if (onCompare) {
      // The Compare actions must leave the end time picker on its 1 Jan 2000 date.
      EXPECT_EQ(DateOf(form.DateTimePickerTimeEnd), 20000101);
    }
  }
}

TEST_F(CalculatorResultsTest, NumberFieldsRefuseTextTheyCannotReadAndChangeNothing) {
  TFrmQuillory& form = *form_;
  const std::string anyNumber = " is not a number that can be used.\rPlease enter a whole number from -2147483648 to "
                                "2147483647, without separators.";
  const struct {
    TSpinEdit* field;
    const char* text;
    TAction* action;
    const char* name;
  } cases[] = {
      {form.SpinEditDelta, "abc", form.ActionAddBasic, "Delta"},
      {form.SpinEditDelta, "", form.ActionAddBasic, "Delta"},
      {form.SpinEditDelta, "1,000", form.ActionAddBasic, "Delta"},
      {form.SpinEditDelta, "1e5", form.ActionAddBasic, "Delta"},
      {form.SpinEditDelta, "99999999999", form.ActionAddBasic, "Delta"},
      {form.SpinEditMonth, "+-1", form.ActionAddAdvanced, "Months"},
      {form.SpinEditSecond, "2147483648", form.ActionSubtract, "Seconds"},
      {form.SpinEditDaysToCount, "1e5", form.ActionAddDaysToCount, "Days to count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const int endBefore = DateOf(form.DateTimePickerDateEnd), listEndBefore = DateOf(form.DateTimePickerListEnd);
    c.field->SetText(c.text);
    // Made before Execute, so its thread is already watching when the warning comes up.
    TBoxAnswer warning("Warning", IDOK);
    c.action->Execute();
    EXPECT_EQ(warning.Text(), "\"" + std::string(c.text) + "\" in " + c.name + anyNumber);
    EXPECT_EQ(Pane(), "");
    EXPECT_EQ(DateOf(form.DateTimePickerDateEnd), endBefore);
    EXPECT_EQ(DateOf(form.DateTimePickerListEnd), listEndBefore);
    // Zeroing the field keeps its bad text from failing a later case that uses another field.
    c.field->SetValue(0);
  }
  // A signed whole number without separators is read, so a report appears.
  form.SpinEditDelta->SetText("-7");
  form.ActionAddBasic->Execute();
  EXPECT_NE(Pane(), "") << "a number is read";
}
