#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "Calendar.h"
#include "MainFormTest.h"
#include "QuilloryForm.h"
#include "ReportFormats.h"
#include "rt/FormatDateTime.h"
#include "rt/StandardErrors.h"

// The Ask page inside the main window built by the test: the chosen items drive the
// query and its description, and the report line is written in purple.
namespace {

class AskPageTest : public MainFormTest {
 protected:
  // Chooses an item as the user does, with the list's change event.
  void Choose(TComboBox* combo, int index) {
    combo->SetItemIndex(index);
    combo->OnChange(combo);
  }
  std::string Date(int y, int m, int d) { return FormatDateTime(LongDateFormatWithWeekday(), MakeDate(y, m, d)); }
};

TEST_F(AskPageTest, YearlyRowChosenFromItsListsGivesOneDatePerYearInPurple) {
  TFrmQuillory* f = form_.get();
  Choose(f->ComboBoxYearlyWeekNum, 3);     // "fourth"
  Choose(f->ComboBoxYearlyWeekMask, 7);    // "Thursday "
  Choose(f->ComboBoxYearlyMonthNum2, 10);  // "November"
  f->DateTimePickerAsk1->SetDateTime(MakeDate(2023, 1, 1));
  f->DateTimePickerAsk2->SetDateTime(MakeDate(2025, 12, 31));
  f->Editor->SelAttributes().SetStyle(fsUnderline);
  f->ActionAskCalculate->Execute();

  std::string text = f->Editor->Text();
  std::erase(text, '\n');
  std::replace(text.begin(), text.end(), '\r', '\n');
  EXPECT_EQ("Between " + Date(2023, 1, 1) + " and " + Date(2025, 12, 31) + ", the following dates are [The fourth Thursday  of November], \n" +
                Date(2023, 11, 23) + "\n" + Date(2024, 11, 28) + "\n" + Date(2025, 11, 27) +
                "\nTotal (3) Dates\n" + std::string(65, '-'),
            text);
  f->Editor->SetSelStart(3);
  f->Editor->SetSelLength(5);
  EXPECT_EQ(clPurple, f->Editor->SelAttributes().Color());
  EXPECT_EQ(0u, f->Editor->SelAttributes().Style() & fsUnderline);
}

TEST_F(AskPageTest, WeekMaskListWithoutSelectionRaisesOutOfTheCalculation) {
  TFrmQuillory* f = form_.get();
  for (TComboBox* combo : {f->ComboBoxMonthlyWeekMask, f->ComboBoxYearlyWeekMask}) {
    Choose(combo, 1);
    combo->SetItemIndex(-1);
    EXPECT_THROW(f->ActionAskCalculateExecute(nullptr), ERangeError);
    EXPECT_EQ(0, f->Editor->TextLength());
    combo->SetItemIndex(0);
  }
}

}  // namespace
