/*
 * Unit tests of the main form built inside the test process. They read its main menu and popups
 * back through the platform's menu calls and compare them as flat text lists. They also check its
 * actions' captions, hints and tags, call combo change handlers and search actions directly, and
 * check the teardown that clears the hour and minute handlers. The fixture builds the form on
 * first use and destroys it in TearDown before removing the registry key, because destroying the
 * form stores its position there. Each test therefore starts and ends with no stored position.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramKeys.h"
#include "QuilloryForm.h"
#include "ui/Application.h"

namespace {

// The texts of a menu as the user sees them: "caption\tshortcut", "-" for a separator,
// and "Sub>item" for the items of a sub-menu.
std::vector<std::string> MenuTexts(HMENU menu, const std::string& prefix = {}) {
  // Filled in menu order: a sub-menu adds no entry of its own, only its items, each under the
  // prefix of its caption and '>'.
  std::vector<std::string> texts;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[128] = {};
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    // The separator test comes first, so a separator is entered as "-" whatever text lookup
    // returned for it.
    if (GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) {
      texts.push_back(prefix + "-");
    } else if (HMENU sub = GetSubMenu(menu, i)) {
      // Recursion carries the whole path, so an item two levels down reads "A>B>item".
      for (const std::string& item : MenuTexts(sub, prefix + text + ">")) texts.push_back(item);
    } else {
      texts.push_back(prefix + text);
    }
  }
  return texts;
}

// Builds the popup's items into a new platform menu so the same reader as for the main menu
// applies; the handle is destroyed before returning, so each call leaves no menu behind.
std::vector<std::string> PopupTexts(TPopupMenu* popup) {
  HMENU menu = CreatePopupMenu();
  popup->Items()->BuildInto(menu);
  std::vector<std::string> texts = MenuTexts(menu);
  DestroyMenu(menu);
  return texts;
}

class QuilloryFormTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveProgramKeys(); }
  void TearDown() override {
    // Reset before the key is removed, since the form's destruction writes the position key, which
    // would otherwise survive the test.
    form_.reset();
    RemoveProgramKeys();
  }
  // Built on first call, after SetUp has removed the key; later calls in the same test return that
  // same form.
  TFrmQuillory* Form() {
    if (!form_) form_ = TForm::Create<TFrmQuillory>(nullptr);
    return form_.get();
  }
  TForm::Ptr<TFrmQuillory> form_;
};

TEST_F(QuilloryFormTest, MainMenuShowsItsCommandsWithShortcutsAndHidesOtherDays) {
  EXPECT_EQ(MenuTexts(GetMenu(Form()->Handle())),
            (std::vector<std::string>{"&File>Holidays...", "&File>-", "&File>Print Set&up...", "&File>-",
                                      "&File>E&xit\tAlt+F4", "&Help>Mail...", "&Help>-", "&Help>About..."}));
}

TEST_F(QuilloryFormTest, PopupMenusOfPickersAndPane) {
  std::vector<std::string> quick{"Yesterday", "Today", "Tomorrow", "-", "Now", "-"};
  // Hour items 1 to 23 and minute items 10, 20 … 50, each under its sub-menu's prefix.
  for (int hour = 1; hour <= 23; ++hour) quick.push_back("Hour>" + std::to_string(hour));
  for (int minute = 10; minute <= 50; minute += 10) quick.push_back("Minute>" + std::to_string(minute));
  EXPECT_EQ(PopupTexts(Form()->PopupMenu1), quick);

  Form()->Editor->SetFocus();
  EXPECT_EQ(PopupTexts(Form()->PopupMenuEditor),
            (std::vector<std::string>{"Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V", "-", "&Delete\tDel",
                                      "C&lear", "-", "Select &All\tCtrl+A", "-", "&Find...\tCtrl+F", "F&ind First",
                                      "Find &Next\tF3", "-", "Print Set&up..."}));
  EXPECT_EQ(Form()->Editor->PopupMenu, Form()->PopupMenuEditor);
  for (TDateTimePicker* picker : {Form()->DateTimePickerDateBasic, Form()->DateTimePickerTimeEnd,
                                  Form()->DateTimePickerAsk2, Form()->DateTimePickerListStart})
    EXPECT_EQ(picker->PopupMenu, Form()->PopupMenu1);
}

TEST_F(QuilloryFormTest, ActionsCarryTheirCaptionsHintsAndTags) {
  struct Expected {
    TAction* action;
    const char* caption;
    const char* hint;
  };
  TFrmQuillory* f = Form();
  const Expected table[] = {
      {f->ActionToday, "Today", "Set the current date as today"},
      {f->ActionYesterday, "Yesterday", "Set the current date as yesterday"},
      {f->ActionTomorrow, "Tomorrow", "Set the current date as tomorrow"},
      {f->ActionNow, "Now", "Set the current time as now"},
      {f->ActionClear, "C&lear", "Clear the output."},
      {f->ActionPrintSetup, "Print Set&up...", "Print Setup"},
      {f->ActionHolidays, "Holidays...", "Show the Holidays Management dialog."},
      {f->ActionHolidays1, "...", "Show the Holidays Management dialog."},
      {f->ActionAbout, "About...", "Show About dialog"},
      {f->ActionMail, "Mail...", "Any ideas, write to author."},
      {f->ActionExit, "E&xit", "Close the program."},
      {f->ActionOtherDays, "Other Days...", "Show the Other Days dialog."},
      {f->ActionOptions, "Options", "Specify the options of Quillory"},
      {f->ActionAskCalculate, "Calculate", "Calculate and show the result."},
  };
  for (const Expected& e : table) {
    EXPECT_EQ(e.action->Caption(), e.caption);
    EXPECT_EQ(e.action->Hint(), e.hint) << e.caption;
  }
  EXPECT_FALSE(f->ActionOtherDays->Visible());
  // Tags follow the index: ActionHour[i] is i+1 (0 → 1, 22 → 23) and ActionMinute[i] is 10*(i+1)
  // (0 → 10, 4 → 50).
  for (int i = 0; i < 23; ++i) EXPECT_EQ(f->ActionHour[i]->Tag, i + 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f->ActionMinute[i]->Tag, 10 * (i + 1));
  EXPECT_EQ(f->SpinEditDaysToCount->Hint, "Days to count");
  EXPECT_EQ(f->Image1->Hint, "About Quillory");
}

TEST_F(QuilloryFormTest, AskCombosCheckTheRadioButtonOfTheirRow) {
  TFrmQuillory* f = Form();
  struct Case {
    TComboBox* combo;
    TRadioButton* checked;
  };
  // The cases alternate between the yearly and monthly rows, so each one shows its handler also
  // unchecked the button the case before had checked.
  for (Case c : {Case{f->ComboBoxYearlyMonthNum2, f->RadioButtonYearlyNth},
                 Case{f->ComboBoxMonthlyWeekMask, f->RadioButtonMonthlyNth},
                 Case{f->ComboBoxYearlyWeekMask, f->RadioButtonYearlyNth},
                 Case{f->ComboBoxMonthlyInstance, f->RadioButtonMonthlyNth},
                 Case{f->ComboBoxYearlyWeekNum, f->RadioButtonYearlyNth}}) {
    c.combo->OnChange(c.combo);
    EXPECT_TRUE(c.checked->Checked());
    // The other button of the pair: yearly when monthly is expected, monthly otherwise.
    TRadioButton* other = c.checked == f->RadioButtonMonthlyNth ? f->RadioButtonYearlyNth : f->RadioButtonMonthlyNth;
    EXPECT_FALSE(other->Checked());
  }
  // A combo of another page leaves the choice alone.
  f->ComboBoxUnit->OnChange(f->ComboBoxUnit);
  // The last case left the yearly row checked, and the unit combo's handler must not change it.
  EXPECT_TRUE(f->RadioButtonYearlyNth->Checked());
}

TEST_F(QuilloryFormTest, FindFirstAndFindNextSelectTheMatchesInThePaneInEitherDirection) {
  TFrmQuillory* f = Form();
  f->Editor->Clear();
  // The text gets a line break between its two lines, so the second "Time" starts at 4 + 14 = 18:
  // the first line's 13 characters and its break, then "End ".
  f->Editor->Lines().Add("Start Time: a");
  f->Editor->Lines().Add("End Time: b");
  // Lower-case "time" finds "Time", so the search ignores case when no match-case option is set.
  f->FindDialog1->FindText = "time";
  f->FindDialog1->Options = frDown;
  auto selection = [&] { return std::pair{f->Editor->SelStart(), f->Editor->SelText()}; };
  f->ActionSearchFindFirst->Execute();
  EXPECT_EQ(selection(), std::pair(6, std::string("Time")));
  f->ActionSearchFindNext->Execute();
  EXPECT_EQ(selection(), std::pair(18, std::string("Time")));
  // Find First starts from the top again whatever the selection, while Find Next goes on from the
  // current match.
  f->ActionSearchFindFirst->Execute();
  EXPECT_EQ(selection().first, 6);

  // Up from the caret: the match before it, then none.
  f->FindDialog1->Options = 0;
  f->Editor->SetSelStart(f->Editor->TextLength());
  f->ActionSearchFindNext->Execute();
  EXPECT_EQ(selection(), std::pair(18, std::string("Time")));
  f->ActionSearchFindNext->Execute();
  EXPECT_EQ(selection(), std::pair(6, std::string("Time")));
}

TEST_F(QuilloryFormTest, HourAndMinuteCommandsLoseTheirHandlersWithTheWindow) {
  TAction* hour = Form()->ActionHour[4];
  ASSERT_TRUE(hour->OnExecute);
  // Called directly with the form still alive: it must clear OnExecute of the hour and minute
  // actions (checked on ActionHour[4] and ActionMinute[0]) and store the position, which the key's
  // presence afterwards shows.
  Form()->BeforeDestruction();
  EXPECT_FALSE(hour->OnExecute);
  EXPECT_FALSE(Form()->ActionMinute[0]->OnExecute);
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kPositionKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace
