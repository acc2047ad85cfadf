// The Basic and Compare pages of the main window and the duration report they append to
// the report pane.
#include <array>

#include "BasicCompareCalculator.h"
#include "CommonHelpers.h"
#include "DurationReport.h"
#include "QuilloryForm.h"
#include "ReportFormats.h"

namespace {
const char* const kAddFormula = "End Time = Start Time + Delta";
const char* const kSubtractFormula = "End Time = Start Time - Delta";
const char* const kCompareFormula = "Delta = End Time - Start Time";

TDateTime Moment(const TDateTimePicker* date, const TDateTimePicker* time) {
  return ComposeDateTime(date->DateTime(), time->DateTime());
}
}  // namespace

void TFrmQuillory::ShowCalculationFailure(const std::exception& e) {
  std::string text;
  CommShowException(e, "Fail to calculate!", "Please enter a smaller value to try.", text, true);
}

std::string TFrmQuillory::FormatReportTime(bool withTime, TDateTime x) const {
  return ::FormatReportTime(withTime, x, LongDateFormatWithWeekday(), SystemDefaultSettings().LongTimeFormat);
}

// The whole text is made before the first block goes in, so a failure leaves the pane as
// it was.
void TFrmQuillory::WriteDurationReport(const std::string& formula, TDateTime p, TDateTime q) {
  try {
    const std::array<std::string, 5> blocks = DurationReportBlocks(
        formula, p, q, LongDateFormatWithWeekday(), SystemDefaultSettings().LongTimeFormat);
    TTextAttributes& attributes = Editor->SelAttributes();
    Editor->Lines().Add(blocks[0]);
    attributes.SetColor(ReportConversionsColor);
    Editor->Lines().Add(blocks[1]);
    attributes.SetColor(ReportWeekdayColor);
    Editor->Lines().Add(blocks[2]);
    attributes.SetStyle(attributes.Style() | fsUnderline);
    Editor->Lines().Add(blocks[3]);
    attributes.SetColor(ReportMonthColor);
    attributes.SetStyle(attributes.Style() & ~fsUnderline);
    Editor->Lines().Add(blocks[4]);
    Editor->ScrollToCaret();
  } catch (const std::exception& e) {
    ShowCalculationFailure(e);
  }
}

void TFrmQuillory::ActionAddBasicExecute(TComponent*) {
  try {
    const TDateTime start = Moment(DateTimePickerDateBasic, DateTimePickerTimeBasic);
    const TDateTime end = AddBasicDelta(start, ComboBoxUnit->ItemIndex(), SpinEditDelta->Value());
    WriteDurationReport(kAddFormula, end, start);
  } catch (const std::exception& e) {
    ShowCalculationFailure(e);
  }
}

void TFrmQuillory::ApplyAdvancedDelta(int sign) {
  try {
    const TDateTime start = Moment(DateTimePickerDateStart, DateTimePickerTimeStart);
    const TAdvancedDelta delta{SpinEditYear->Value(), SpinEditMonth->Value(),  SpinEditWeek->Value(),
                               SpinEditDay->Value(),  SpinEditHour->Value(),   SpinEditMinute->Value(),
                               SpinEditSecond->Value()};
    const TDateTime end = ::ApplyAdvancedDelta(start, delta, sign);
    DateTimePickerDateEnd->SetDateTime(end);
    DateTimePickerTimeEnd->SetDateTime(end);
    WriteDurationReport(sign > 0 ? kAddFormula : kSubtractFormula, end, start);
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
