#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "Calendar.h"
#include "DurationReport.h"
#include "MainFormTest.h"
#include "QuilloryForm.h"

namespace {

TDateTime At(int year, int month, int day, int hour = 0, int minute = 0) {
  return ComposeDateTime(MakeDate(year, month, day), MakeTime(hour, minute, 0, 0));
}

class DurationReportPaneTest : public MainFormTest {};

// Each block keeps the colour and underline it was added with; the first block is in the
// pane's own style whatever the text before it and the caret look like, and the caret ends
// after the closing line.
TEST_F(DurationReportPaneTest, CompareAppendsTheBlocksInTheirColours) {
  TFrmQuillory& form = *form_;
  TRichEdit& pane = *form.Editor;
  form.DateTimePickerDateStart->SetDateTime(At(2024, 1, 8, 12));
  form.DateTimePickerTimeStart->SetDateTime(At(2024, 1, 8, 12));
  form.DateTimePickerDateEnd->SetDateTime(At(2024, 1, 1, 10));
  form.DateTimePickerTimeEnd->SetDateTime(At(2024, 1, 1, 10));
  const TColor plain = pane.SelAttributes().Color();
  pane.Lines().Add("A title");
  pane.SetSelStart(2);
  pane.SetSelLength(5);
  pane.SelAttributes().SetColor(clNavy);
  pane.SelAttributes().SetStyle(fsBold | fsUnderline);
  ASSERT_TRUE(form.ActionCompare->Execute());

  EXPECT_EQ(pane.SelStart(), pane.TextLength());
  EXPECT_EQ(pane.Lines()[1], "Formula: Delta = End Time - Start Time");
  struct Block {
    const char* text;
    TColor color;
    bool underlined;
  };
  const Block blocks[] = {
      {"Formula:", plain, false},
      {"Seconds: 612,000", ReportConversionsColor, false},
      {"Sunday: 1, Monday: 1", ReportWeekdayColor, false},
      {"Weekday: 5, Weekend day: 2", ReportWeekdayColor, true},
      {"Jan: 1", ReportMonthColor, false},
      {"-----", ReportMonthColor, false},
  };
  for (const Block& block : blocks) {
    const int at = pane.FindText(block.text, 0, pane.TextLength(), stMatchCase);
    ASSERT_GE(at, 0) << block.text;
    pane.SetSelStart(at);
    pane.SetSelLength(static_cast<int>(std::strlen(block.text)));
    EXPECT_EQ(pane.SelAttributes().Color(), block.color) << block.text;
    EXPECT_EQ(pane.SelAttributes().Style(), block.underlined ? TFontStyles{fsUnderline} : TFontStyles{0}) << block.text;
  }

  // The later moment is reached from the earlier one by the delta Compare leaves behind.
  const TSpinEdit* spins[] = {form.SpinEditYear, form.SpinEditMonth,  form.SpinEditWeek,  form.SpinEditDay,
                              form.SpinEditHour, form.SpinEditMinute, form.SpinEditSecond};
  std::vector<int32_t> values;
  for (const TSpinEdit* spin : spins) values.push_back(spin->Value());
  EXPECT_EQ(values, (std::vector<int32_t>{0, 0, 0, 7, 2, 0, 0}));
}

// The date picker gives the date and the time picker the time of day, also before 1900
// where the stored value carries the time away from zero.
TEST_F(DurationReportPaneTest, BasicJoinsTheDateOfOnePickerWithTheTimeOfTheOther) {
  TFrmQuillory& form = *form_;
  form.DateTimePickerDateBasic->SetDateTime(At(1800, 1, 1, 23));
  form.DateTimePickerTimeBasic->SetDateTime(At(2000, 6, 6, 6));
  form.SpinEditDelta->SetValue(-12);
  form.ComboBoxUnit->SetItemIndex(4);
  ASSERT_TRUE(form.ActionAddBasic->Execute());
  EXPECT_EQ(form.Editor->Lines()[1], "Start Time: [Tuesday, December 31, 1799 6:00:00 PM] ");
  EXPECT_EQ(form.Editor->Lines()[2], "End Time:   [Wednesday, January 1, 1800 6:00:00 AM] ");
}

}  // namespace
