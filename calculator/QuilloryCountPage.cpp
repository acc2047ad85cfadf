// The Count page of the main window: counting days without skipped weekdays and
// holidays, and the search for the date so many counted days away.
#include <windows.h>

#include "Calendar.h"
#include "CommonHelpers.h"
#include "DayCountReport.h"
#include "HolidayFile.h"
#include "HolidayManagementForm.h"
#include "HourGlass.h"
#include "QuilloryForm.h"
#include "rt/Format.h"

// Reads the Count page's check boxes into counting options. The weekday array runs from Sunday (0)
// to Saturday (6), which is why the boxes are listed in that order rather than in their screen
// order.
TDayCountOptions TFrmQuillory::CountOptions() const {
  TDayCountOptions options;
  options.includeStart = CheckBoxStartDate->Checked();
  options.includeEnd = CheckBoxEndDate->Checked();
  const TCheckBox* boxes[7] = {CheckBoxSundays,   CheckBoxMondays, CheckBoxTuesdays, CheckBoxWednesdays,
                               CheckBoxThursdays, CheckBoxFridays, CheckBoxSaturdays};
  for (int i = 0; i < 7; ++i) options.skipWeekday[i] = boxes[i]->Checked();
  options.skipHolidays = CheckBoxHolidays->Checked();
  return options;
}

// Adds the blocks to the pane in order. A block's colour and underline are set on the editor's
// selection attributes before its text is added, so they apply to that text. A block that sets
// neither leaves the attributes as the previous block left them.
void TFrmQuillory::AddReportBlocks(const std::vector<TReportBlock>& blocks) {
  for (const TReportBlock& block : blocks) {
    if (block.setColour) Editor->SelAttributes().SetColor(block.colour);
    // The style is read before either change, so adding or removing the underline flips only that
    // bit and keeps bold or italic as they were.
    const TFontStyles style = Editor->SelAttributes().Style();
    if (block.underline == TReportBlock::TUnderline::Add) Editor->SelAttributes().SetStyle(style | fsUnderline);
    if (block.underline == TReportBlock::TUnderline::Remove) Editor->SelAttributes().SetStyle(style & ~fsUnderline);
    report_->Add(block.text);
  }
}

// Counts the days in startIn..endIn with the page's options and returns the days left. Any
// std::exception is shown and gives 0, so a caller cannot tell a failure from a count of zero.
// With report set, it starts a new report that holds the holiday list, when holidays are skipped,
// followed by the count itself.
int32_t TFrmQuillory::CountDays(bool report, TDateTime startIn, TDateTime endIn) {
  try {
    TDayCountOptions options = CountOptions();
    if (options.skipHolidays) {
      const THourGlass hourGlass;
      // The holiday file is read anew on every count, so changes saved in the holiday dialog apply
      // to the next count. This can be slow, which is why the hourglass is shown.
      options.holidays = ReadHolidayRules(TIniFileSnapshot::Read(HolidayIniPath()));
    }
    const TDayCount count = ::CountDays(startIn, endIn, options);
    if (report) {
      StartReport();
      if (options.skipHolidays) AddReportBlocks(HolidayListBlocks(count));
      AddReportBlocks(DayCountReportBlocks(count, startIn, endIn, options,
                                           [this](TDateTime d) { return FormatReportTime(false, d); }));
      Editor->ScrollToCaret();
    }
    return count.DaysLeft();
  } catch (const std::exception& e) {
    ShowCalculationFailure(e);
    return 0;
  }
}

// Takes the target from the days-to-count box, which must lie in 0..MaxDaysToCount; otherwise it
// shows a message and returns a default result. It then searches forward from the start or
// backward from the end. Each span it tries is counted with a report, and a failed search leaves
// the result default, so the pane reports that no date was found.
TDaySearchResult TFrmQuillory::FindDaysToCountDate(bool forward, TDateTime start, TDateTime end) {
  int32_t target;
  if (!ReadNumberField(*SpinEditDaysToCount, "Days to count", target)) return {};
  if (target < 0) {
    ShowTypedMessage(2, "The days to count cannot be negative.\rPlease enter 0 or a larger number.");
    return {};
  }
  if (target > MaxDaysToCount) {
    ShowTypedMessage(2, "The days to count cannot be more than " + std::to_string(MaxDaysToCount) +
                            ", the days from 1 January 0001 to 31 December 9999.\rPlease enter a smaller number.");
    return {};
  }
  const THourGlass hourGlass;
  StartReport();
  report_->Add("Start to calculating...");
  TDaySearchResult result;
  try {
    result = SearchDaysToCount(forward, start, end, target,
                               [this](TDateTime s, TDateTime e) { return CountDays(true, s, e); });
  } catch (const std::exception& e) {
    ShowCalculationFailure(e);
  }
  // One closing line is added after the search: success, or the direction in which no date fits.
  if (result.found)
    report_->Add("Calculated successfully!");
  else if (forward)
    report_->Add("There has no reasonable end date after the start date, please make other selection.");
  else
    report_->Add("There has no reasonable start date after the end date, please make other selection.");
  return result;
}

void TFrmQuillory::ActionCountCalculateExecute(TComponent*) {
  // Both pickers are cut to whole days, so their times play no part in the count.
  CountDays(true, TruncToDate(DateTimePickerListStart->DateTime()), TruncToDate(DateTimePickerListEnd->DateTime()));
}

void TFrmQuillory::ActionAddDaysToCountExecute(TComponent*) {
  const TDaySearchResult result = FindDaysToCountDate(true, TruncToDate(DateTimePickerListStart->DateTime()),
                                                      TruncToDate(DateTimePickerListEnd->DateTime()));
  if (!result.found) return;
  // The search ran on the truncated start, but the span is added to the picker's full value, so
  // the end date keeps the start's time of day.
  const TDateTime start = DateTimePickerListStart->DateTime();
  const TDateTime end = AddDays(start, result.span);
  report_->Add(Format("Add days to count[%d] to the start date[%s], and get the end date[%s], which has "
                             "skipped the week days and holidays you specified.",
                             {SpinEditDaysToCount->Value(), FormatReportTime(false, start),
                              FormatReportTime(false, end)}));
  ShowFoundDate(DateTimePickerListEnd, "end", end);
}

// Shows x in the picker when the picker can hold it. Otherwise it only reports in the pane that
// the date cannot be shown, and the picker keeps its old value.
void TFrmQuillory::ShowFoundDate(TDateTimePicker* picker, const std::string& which, TDateTime x) {
  if (TDateTimePicker::CanHold(x))
    picker->SetDateTime(x);
  else
    ReportUnshownDate(which, false, x);
}

void TFrmQuillory::ActionSubtractDaysToCountExecute(TComponent*) {
  const TDaySearchResult result = FindDaysToCountDate(false, TruncToDate(DateTimePickerListStart->DateTime()),
                                                      TruncToDate(DateTimePickerListEnd->DateTime()));
  if (!result.found) return;
  const TDateTime end = DateTimePickerListEnd->DateTime();
  // The mirror of the Add case: the span is subtracted from the end picker's full value, so its
  // time carries over to the start.
  const TDateTime start = AddDays(end, -result.span);
  report_->Add(Format("Subtract days to count[%d] from the end date[%s], and get the start date[%s], which "
                             "has skipped the week days and holidays you specified.",
                             {SpinEditDaysToCount->Value(), FormatReportTime(false, end),
                              FormatReportTime(false, start)}));
  ShowFoundDate(DateTimePickerListStart, "start", start);
}

void TFrmQuillory::ActionHolidaysExecute(TComponent*) {
  // The holiday dialog is owned by this form and shown modally, so any count started afterwards
  // sees the file as the dialog left it.
  TForm::Create<TFrmHolidayManagement>(this)->ShowModal();
}
