#pragma once
#include <string>

#include "HolidayFileChange.h"
#include "HolidayRule.h"
#include "ui/Action.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/DateTimePicker.h"
#include "ui/Edit.h"
#include "ui/Form.h"
#include "ui/RadioButton.h"
#include "ui/SpinEdit.h"

// "New Holiday Entry" / "Edit Holiday Entry" on a section of the holiday file.
// The caller sets Tag (EditEntryTag or NewEntryTag) and SectionName, shows the dialog
// modally and refreshes its list unless Cancelled.
class TFrmHolidayEntry : public TForm {
 public:
  static constexpr int EditEntryTag = 1;
  static constexpr int NewEntryTag = 2;

  explicit TFrmHolidayEntry(TComponent* owner);

  TEdit* EditName;
  TCheckBox* CheckBoxEnabled;
  TRadioButton* RadioButtonMonthEvery1;
  TComboBox* ComboBoxMonthOfYear1;
  TSpinEdit* EditDayOfMonth1;
  TRadioButton* RadioButtonMonthNth2;
  TComboBox* ComboInstance2;
  TComboBox* ComboBoxWeekMask2;
  TComboBox* ComboBoxMonthOfYear2;
  TRadioButton* RadioButtonHolidayDate3;
  TDateTimePicker* DTPickerHolidayDate;
  TActionList* ActionList1;
  TAction* ActionOk;
  TAction* ActionCancel;

  std::string SectionName;
  bool Answered = false;   // closing needs no question
  bool Cancelled = false;  // the caller need not refresh

  // Writes the section; false (after telling the user) when the name is blank, the
  // yearly date is in no year (30 February), the file cannot be read or written (it is
  // then as it was), or the edited section was changed or deleted by another program
  // since it was loaded. A new entry takes SectionName when that is free in the file as
  // it is then, else a free one. A save clears Cancelled.
  bool SaveHoliday();
  void LoadHoliday();
  // Checks the pattern button of the row the control belongs to (by its tag).
  void SelectPatternOf(TComponent* control);

  void FormShow(TComponent* sender);
  void FormKeyPress(TComponent* sender, char& key);
  void FormCloseQuery(TComponent* sender, bool& canClose);
  void ActionOkExecute(TComponent* sender);
  void ActionCancelExecute(TComponent* sender);
  void PatternComboChange(TComponent* sender);

 private:
  THolidayRule RuleOfControls() const;
  // The yearly date's day, when it can be read and some year has it; else a warning.
  bool YearlyDateChosen();
  void ShowRule(const THolidayRule& rule);

  // Why another program's change of the file refused a save.
  std::string RefusalText(THolidayFileChange::TResult result) const;

  // The edited section's lines as loaded: a save does not write over other ones.
  THolidayFileChange::TSectionEntries readEntries_;
  // Another program changed the file after the list was read.
  bool listStale_ = false;
};

// "New " + word + " Entry" for a new entry, else "Edit " + word + " Entry".
std::string EntryDialogCaption(const std::string& word, int tag);
