// The Basic and Compare pages of the main window and the duration report they append to
// the report pane.
#include <array>
#include <tuple>

#include "BasicCompareCalculator.h"
#include "CommonHelpers.h"
#include "DurationReport.h"
#include "QuilloryForm.h"
#include "ReportFormats.h"

namespace {
// The first block of each duration report; Compare's formula differs because it computes the delta
// rather than the end.
const char* const kAddFormula = "End Time = Start Time + Delta";
const char* const kSubtractFormula = "End Time = Start Time - Delta";
const char* const kCompareFormula = "Delta = End Time - Start Time";

// Each calculator reads its start or end this way: a date picker joined with its time picker
// through ComposeDateTime.
TDateTime Moment(const TDateTimePicker* date, const TDateTimePicker* time) {
  return ComposeDateTime(date->DateTime(), time->DateTime());
}
}  // namespace

void TFrmQuillory::ShowCalculationFailure(const std::exception& e) {
  std::string text;
  CommShowException(e, "Fail to calculate!", "Please enter a smaller value to try.", text, true);
}

// Uses the same formats as WriteDurationReport, so a note from ReportUnshownDate reads like the
// report it follows.
std::string TFrmQuillory::FormatReportTime(bool withTime, TDateTime x) const {
  return ::FormatReportTime(withTime, x, LongDateFormatWithWeekday(), SystemDefaultSettings().LongTimeFormat);
}

// The whole text is made before the first block goes in, so a failure leaves the pane as
// it was.
void TFrmQuillory::WriteDurationReport(const std::string& formula, TDateTime p, TDateTime q) {
  try {
    const std::array<std::string, 5> blocks = DurationReportBlocks(
        formula, p, q, LongDateFormatWithWeekday(), SystemDefaultSettings().LongTimeFormat);
    // StartReport resets the caret's attributes to the font, so block 0 takes the pane's plain
    // style whatever the last report left; each later change applies to the blocks added after it.
    TTextAttributes& attributes = StartReport();
    report_->Add(blocks[0]);
    attributes.SetColor(ReportConversionsColor);
    report_->Add(blocks[1]);
    attributes.SetColor(ReportWeekdayColor);
    report_->Add(blocks[2]);
    // Underline is added on top of the weekday colour for block 3 and taken off again before block
    // 4, which keeps only the month colour.
    attributes.SetStyle(attributes.Style() | fsUnderline);
    report_->Add(blocks[3]);
    attributes.SetColor(ReportMonthColor);
    attributes.SetStyle(attributes.Style() & ~fsUnderline);
    report_->Add(blocks[4]);
    Editor->ScrollToCaret();
  } catch (const std::exception& e) {
    ShowCalculationFailure(e);
  }
}

TTextAttributes& TFrmQuillory::StartReport() {
  // BeginResult runs before the caret moves, recording where this result starts and giving it a
  // fresh line budget.
  report_->BeginResult();
  Editor->SetSelStart(Editor->TextLength());
  Editor->SelAttributes().ResetToFont();
  return Editor->SelAttributes();
}

void TFrmQuillory::ReportUnshownDate(const std::string& which, bool withTime, TDateTime x) {
  // Added without StartReport, so the note joins the current result with the attributes the last
  // block left.
  report_->Add("The date pickers cannot show the " + which + " date [" + FormatReportTime(withTime, x) +
                      "]: they hold dates from September 14, 1752 to December 31, 9999. They keep their dates.");
  Editor->ScrollToCaret();
}

void TFrmQuillory::ActionAddBasicExecute(TComponent*) {
  int32_t amount;
  // A field that cannot be read ends the action before any calculation or report.
  if (!ReadNumberField(*SpinEditDelta, "Delta", amount)) return;
  try {
    const TDateTime start = Moment(DateTimePickerDateBasic, DateTimePickerTimeBasic);
    const TDateTime end = AddBasicDelta(start, ComboBoxUnit->ItemIndex(), amount);
    // The end goes as p and the start as q; the report accepts either order.
    WriteDurationReport(kAddFormula, end, start);
  } catch (const std::exception& e) {
    ShowCalculationFailure(e);
  }
}

void TFrmQuillory::ApplyAdvancedDelta(int sign) {
  TAdvancedDelta delta;
  // The seven fields are read in this order, and the first that fails stops the action before the
  // end pickers or the pane change.
  for (auto [spin, name, amount] :
       {std::tuple{SpinEditYear, "Years", &delta.Years}, std::tuple{SpinEditMonth, "Months", &delta.Months},
        std::tuple{SpinEditWeek, "Weeks", &delta.Weeks}, std::tuple{SpinEditDay, "Days", &delta.Days},
        std::tuple{SpinEditHour, "Hours", &delta.Hours}, std::tuple{SpinEditMinute, "Minutes", &delta.Minutes},
        std::tuple{SpinEditSecond, "Seconds", &delta.Seconds}})
    if (!ReadNumberField(*spin, name, *amount)) return;
  try {
    const TDateTime start = Moment(DateTimePickerDateStart, DateTimePickerTimeStart);
    const TDateTime end = ::ApplyAdvancedDelta(start, delta, sign);
    // A result outside the pickers' range still gets its report, but the end pickers keep their
    // dates and a note follows the report.
    const bool shown = TDateTimePicker::CanHold(end);
    if (shown) {
      DateTimePickerDateEnd->SetDateTime(end);
      DateTimePickerTimeEnd->SetDateTime(end);
    }
    WriteDurationReport(sign > 0 ? kAddFormula : kSubtractFormula, end, start);
    // Comes after the report so the note is appended within the same result.
    if (!shown) ReportUnshownDate("end", true, end);
  } catch (const std::exception& e) {
    ShowCalculationFailure(e);
  }
}

void TFrmQuillory::ActionAddAdvancedExecute(TComponent*) { ApplyAdvancedDelta(+1); }
void TFrmQuillory::ActionSubtractExecute(TComponent*) { ApplyAdvancedDelta(-1); }

void TFrmQuillory::ActionCompareExecute(TComponent*) {
  try {
    const TDateTime start = Moment(DateTimePickerDateStart, DateTimePickerTimeStart);
    const TDateTime end = Moment(DateTimePickerDateEnd, DateTimePickerTimeEnd);
    // The difference is written back into the same spin edits that Add and Subtract read.
    const TAdvancedDelta delta = CompareDelta(start, end);
    for (auto [spin, value] : {std::pair{SpinEditYear, delta.Years}, std::pair{SpinEditMonth, delta.Months},
                               std::pair{SpinEditWeek, delta.Weeks}, std::pair{SpinEditDay, delta.Days},
                               std::pair{SpinEditHour, delta.Hours}, std::pair{SpinEditMinute, delta.Minutes},
                               std::pair{SpinEditSecond, delta.Seconds}})
      spin->SetValue(value);
    WriteDurationReport(kCompareFormula, end, start);
  } catch (const std::exception& e) {
    ShowCalculationFailure(e);
  }
}
