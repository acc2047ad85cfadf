/*
 * A dialog that creates or edits one holiday rule in the holiday ini file, with the mode taken
 * from Tag. NewEntryTag starts with SectionName as the name and today's month and day.
 * EditEntryTag reads the section and keeps its entries as read. Three radio buttons pick the
 * pattern, and changing any control of a pattern checks its radio through that control's Tag.
 * Saving goes through THolidayFileChange, whose Replace refuses a section deleted or changed
 * elsewhere. Answered means the close needs no question, and Cancelled set to false tells the
 * caller to read the list again.
 */
#include "HolidayEntryForm.h"

#include <algorithm>

#include "Calendar.h"
#include "CommonHelpers.h"
#include "HolidayFile.h"
#include "HolidayFileChange.h"
#include "ReportFormats.h"
#include "io/IniFile.h"
#include "io/SystemErrorText.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GroupBox.h"
#include "ui/Label.h"

namespace {

// The height shared by every edit, combo, spin edit and date picker on a row.
constexpr int kRowHeight = 21;

TComboBox* NewCombo(TForm* form, TControl* parent, const std::vector<std::string>& items, int left, int top, int width,
                    int tag) {
  auto* combo = new TComboBox(form, parent);
  combo->SetBounds(left, top, width, kRowHeight);
  combo->SetItems(items);
  // Every combo starts on its first item, so ItemIndex is not -1 before FormShow or ShowRule sets
  // it.
  combo->SetItemIndex(0);
  combo->Tag = tag;
  return combo;
}

TRadioButton* NewRadio(TForm* form, TControl* parent, const std::string& caption, int left, int top) {
  auto* radio = new TRadioButton(form, parent, caption);
  // The width fits the caption plus 24 pixels for the button's circle.
  radio->SetBounds(left, top, radio->TextWidth(caption) + 24, 17);
  return radio;
}

// Blanks and control characters only.
bool IsBlank(const std::string& text) {
  // Empty text also counts as blank, because all_of over no characters is true.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace

std::string EntryDialogCaption(const std::string& word, int tag) {
  // Any tag other than NewEntryTag gives "Edit".
  return (tag == TFrmHolidayEntry::NewEntryTag ? "New " : "Edit ") + word + " Entry";
}

TFrmHolidayEntry::TFrmHolidayEntry(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsDialog);
  Position = poScreenCenter;
  KeyPreview = true;
  SetClientSize(420, 230);

  ActionList1 = new TActionList(this);
  ActionOk = new TAction(ActionList1, NewCommandId());
  ActionOk->SetCaption("Ok");
  ActionOk->SetHint("Save and exit.");
  ActionOk->OnExecute = [this](TComponent* sender) { ActionOkExecute(sender); };
  ActionCancel = new TAction(ActionList1, NewCommandId());
  ActionCancel->SetCaption("Cancel");
  ActionCancel->SetHint("Cancel and exit.");
  ActionCancel->OnExecute = [this](TComponent* sender) { ActionCancelExecute(sender); };

  auto* nameLabel = new TLabel(this, this, "Name:");
  nameLabel->SetBounds(12, 15, 40, 17);
  EditName = new TEdit(this, this);
  EditName->SetBounds(60, 12, 250, kRowHeight);
  EditName->Hint = "Enter the name of the holiday";
  CheckBoxEnabled = new TCheckBox(this, this, "Enabled");
  CheckBoxEnabled->SetBounds(325, 14, 80, 17);
  CheckBoxEnabled->Hint = "Only enabled holiday will be calculated";
  CheckBoxEnabled->SetChecked(true);

  auto* pattern = new TGroupBox(this, this, " Recurrence Pattern ");
  pattern->SetBounds(8, 44, 404, 136);
  RadioButtonMonthEvery1 = NewRadio(this, pattern, "Every", 12, 24);
  ComboBoxMonthOfYear1 = NewCombo(this, pattern, MonthNames, 80, 22, 110, 1);
  EditDayOfMonth1 = new TSpinEdit(this, pattern);
  EditDayOfMonth1->SetBounds(198, 22, 60, kRowHeight);
  EditDayOfMonth1->SetRange(1, 31);
  EditDayOfMonth1->SetValue(1);
  // Tags 1..6 tie pattern controls to their radios in SelectPatternOf: 1 and 5 select the first
  // pattern, 2..4 the second, and 6 the third.
  EditDayOfMonth1->Tag = 5;
  RadioButtonMonthNth2 = NewRadio(this, pattern, "The", 12, 60);
  ComboInstance2 = NewCombo(this, pattern, InstanceNames, 80, 58, 80, 2);
  ComboBoxWeekMask2 = NewCombo(this, pattern, WeekMaskNames, 166, 58, 100, 3);
  auto* of = new TLabel(this, pattern, "of");
  of->SetBounds(272, 61, 16, 17);
  ComboBoxMonthOfYear2 = NewCombo(this, pattern, MonthNames, 292, 58, 100, 4);
  RadioButtonHolidayDate3 = NewRadio(this, pattern, "", 12, 98);
  // The empty caption shrinks the radio to its circle, and the date picker beside it stands in as
  // its label.
  RadioButtonHolidayDate3->SetWidth(20);
  DTPickerHolidayDate = new TDateTimePicker(this, pattern, dtkDate);
  DTPickerHolidayDate->SetBounds(80, 96, 240, kRowHeight);
  DTPickerHolidayDate->Tag = 6;
  DTPickerHolidayDate->SetFormat(DatePickerFormat(LongDateFormatWithWeekday()));

  auto* ok = new TButton(this, this);
  ok->SetAction(ActionOk);
  ok->SetBounds(252, 192, 75, 25);
  // As the default button, OK answers Enter.
  ok->SetDefault(true);
  auto* cancel = new TButton(this, this);
  cancel->SetAction(ActionCancel);
  cancel->SetBounds(337, 192, 75, 25);

  for (TComboBox* combo : {ComboBoxMonthOfYear1, ComboInstance2, ComboBoxWeekMask2, ComboBoxMonthOfYear2})
    combo->OnChange = [this](TComponent* sender) { PatternComboChange(sender); };
  EditDayOfMonth1->OnChange = [this](TComponent* sender) { SelectPatternOf(sender); };
  DTPickerHolidayDate->OnChange = [this](TComponent* sender) { SelectPatternOf(sender); };
  OnShow = [this](TComponent* sender) { FormShow(sender); };
  OnKeyPress = [this](TComponent* sender, char& key) { FormKeyPress(sender, key); };
  OnCloseQuery = [this](TComponent* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
}

void TFrmHolidayEntry::SelectPatternOf(TComponent* control) {
  // A control with any other Tag leaves the radios as they are.
  switch (control->Tag) {
    case 1:
    case 5:
      RadioButtonMonthEvery1->SetChecked(true);
      break;
    case 2:
    case 3:
    case 4:
      RadioButtonMonthNth2->SetChecked(true);
      break;
    case 6:
      RadioButtonHolidayDate3->SetChecked(true);
      break;
  }
}

void TFrmHolidayEntry::PatternComboChange(TComponent* sender) { SelectPatternOf(sender); }

void TFrmHolidayEntry::FormShow(TComponent*) {
  // The picker shows today in both modes, and an edited rule replaces it only when it is a
  // one-date rule.
  DTPickerHolidayDate->SetDateTime(CurrentDate());
  SetCaption(EntryDialogCaption("Holiday", Tag));
  SetActiveControl(EditName);
  if (Tag == EditEntryTag) {
    try {
      LoadHoliday();
    } catch (const Exception& e) {
      // The file changed after the list was read: saving defaults could lose the entry.
      ShowTypedMessage(6, e.Message());
      // Close is posted, so it runs after the dialog has finished showing. With the edit tag,
      // FormCloseQuery lets the dialog close without asking.
      Cancelled = true;
      PostMessageA(Handle(), WM_CLOSE, 0, 0);
    }
  } else if (Tag == NewEntryTag) {
    EditName->SetText(SectionName);
    RadioButtonMonthEvery1->SetChecked(true);
    // MonthPart is 1-based while the combo indices are 0-based.
    const int month = MonthPart(CurrentDate()) - 1;
    ComboBoxMonthOfYear1->SetItemIndex(month);
    ComboBoxMonthOfYear2->SetItemIndex(month);
    EditDayOfMonth1->SetValue(DayPart(CurrentDate()));
    CheckBoxEnabled->SetChecked(true);
  }
  // After the name is in place: what the user types replaces it.
  EditName->SelectAll();
}

void TFrmHolidayEntry::LoadHoliday() {
  // The section's entries as read here are kept, so that Replace can tell later whether another
  // program changed them.
  const TIniFileSnapshot file = TIniFileSnapshot::Read(HolidayIniPath());
  ShowRule(ReadHolidayRule(file, SectionName));
  readEntries_ = file.SectionEntries(SectionName);
}

void TFrmHolidayEntry::ShowRule(const THolidayRule& rule) {
  EditName->SetText(rule.name);
  CheckBoxEnabled->SetChecked(rule.enabled);
  // A kind outside the three named ones leaves the pattern controls as they were.
  switch (static_cast<THolidayKind>(rule.kind)) {
    case THolidayKind::YearlyDate:
      RadioButtonMonthEvery1->SetChecked(true);
      ComboBoxMonthOfYear1->SetItemIndex(rule.monthIndex);
      EditDayOfMonth1->SetValue(rule.dayOfMonth);
      break;
    case THolidayKind::YearlyNth:
      RadioButtonMonthNth2->SetChecked(true);
      ComboInstance2->SetItemIndex(rule.instance);
      ComboBoxWeekMask2->SetItemIndex(rule.weekMaskIndex);
      ComboBoxMonthOfYear2->SetItemIndex(rule.monthIndex);
      break;
    case THolidayKind::OneDate:
      RadioButtonHolidayDate3->SetChecked(true);
      DTPickerHolidayDate->SetDateTime(rule.date);
      break;
  }
}

THolidayRule TFrmHolidayEntry::RuleOfControls() const {
  THolidayRule rule;
  rule.section = SectionName;
  rule.name = EditName->Text();
  rule.enabled = CheckBoxEnabled->Checked();
  // Only the chosen pattern's fields are written; the others keep THolidayRule's defaults.
  rule.kind = 0;
  if (RadioButtonMonthEvery1->Checked()) {
    rule.kind = static_cast<int32_t>(THolidayKind::YearlyDate);
    rule.monthIndex = ComboBoxMonthOfYear1->ItemIndex();
    rule.dayOfMonth = EditDayOfMonth1->Value();
  } else if (RadioButtonMonthNth2->Checked()) {
    rule.kind = static_cast<int32_t>(THolidayKind::YearlyNth);
    rule.instance = ComboInstance2->ItemIndex();
    rule.weekMaskIndex = ComboBoxWeekMask2->ItemIndex();
    rule.monthIndex = ComboBoxMonthOfYear2->ItemIndex();
  } else if (RadioButtonHolidayDate3->Checked()) {
    rule.kind = static_cast<int32_t>(THolidayKind::OneDate);
    // TruncToDate drops any time of day the picker carries, so the rule holds a whole date.
    rule.date = TruncToDate(DTPickerHolidayDate->DateTime());
  }
  return rule;
}

using TResult = THolidayFileChange::TResult;

bool TFrmHolidayEntry::SaveHoliday() {
  // Checks run in order: the name, then the day of a yearly date (first pattern only), then the
  // file's existence. Each failure returns false and leaves the dialog open.
  if (IsBlank(EditName->Text())) {
    Application->MessageBox("Please input a name in Name box.", "Warning",
                            MB_ICONWARNING | MB_TOPMOST | MB_SYSTEMMODAL);
    EditName->SetFocus();
    return false;
  }
  if (RadioButtonMonthEvery1->Checked() && !YearlyDateChosen()) return false;
  const std::string path = HolidayIniPath();
  if (!EnsureFileExists(path)) {
    // GetLastError is read straight after EnsureFileExists, before another call can change it.
    const std::string reason = SystemErrorText(GetLastError());
    ShowTypedMessage(6, "Fail to create file " + path + "." + "\r" + reason + "\r" +
                            "Please make sure the disk is not full or corrupted.");
    return false;
  }
  std::string failure;
  try {
    THolidayFileChange change(path);
    // A new entry takes the section name that Add returns.
    if (Tag == NewEntryTag)
      SectionName = change.Add(RuleOfControls(), SectionName);
    else if (const auto result = change.Replace(RuleOfControls(), readEntries_); result != TResult::Done) {
      // The list shows the section as it was: it is read again however the dialog closes.
      listStale_ = true;
      // A non-empty failure text means nothing was saved.
      failure = RefusalText(result);
    }
  } catch (const EIniFileException& e) {
    failure = e.Message();
  }
  if (failure.empty()) {
    // What was saved must be listed, whatever was answered before.
    Cancelled = false;
    return true;
  }
  ShowTypedMessage(6, "Fail to save the holiday." + std::string("\r") + failure);
  return false;
}

// DeletedElsewhere gets its own text, and any other refused result is reported as a change made
// elsewhere.
std::string TFrmHolidayEntry::RefusalText(THolidayFileChange::TResult result) const {
  if (result == TResult::DeletedElsewhere)
    return "[" + SectionName + "] was deleted by another program after it was opened here, and stays deleted.\r"
           "Cancel, then add it again to keep it.";
  return "[" + SectionName + "] was changed by another program after it was opened here, and is kept as it is now.\r"
         "Cancel, then edit it again.";
}

bool TFrmHolidayEntry::YearlyDateChosen() {
  int32_t day;
  if (!ReadNumberField(*EditDayOfMonth1, "the day of the month", day)) return false;
  const int month = ComboBoxMonthOfYear1->ItemIndex();
  if (YearlyDateExists(month, day)) return true;
  // DaysInMonth of the leap year 2000 gives the largest length the month has in any year, so
  // February offers up to 29.
  ShowTypedMessage(2, MonthNames.at(month) + " " + std::to_string(day) + " is in no year.\rPlease choose a day from 1 to " +
                          std::to_string(DaysInMonth(2000, month + 1)) + ".");
  EditDayOfMonth1->SetFocus();
  return false;
}

void TFrmHolidayEntry::ActionOkExecute(TComponent*) {
  // Answered is set only after a successful save, so FormCloseQuery does not ask again.
  if (!SaveHoliday()) return;
  Answered = true;
  Close();
}

void TFrmHolidayEntry::ActionCancelExecute(TComponent*) {
  // After a refused save the list is stale, so Cancelled stays false and the caller reads the list
  // again.
  Cancelled = !listStale_;
  Close();
}

void TFrmHolidayEntry::FormKeyPress(TComponent*, char& key) {
  if (key != VK_ESCAPE) return;
  // Clearing key swallows Escape. Answered skips the save question, and Cancelled keeps its value.
  key = 0;
  Answered = true;
  Close();
}

void TFrmHolidayEntry::FormCloseQuery(TComponent*, bool& canClose) {
  canClose = true;
  // Only a new entry that is still unanswered asks on close. Yes keeps the dialog open when saving
  // fails, and No marks the dialog answered.
  if (Tag != NewEntryTag || Answered) return;
  if (Application->MessageBox("Do you want to save?", "Confirm", MB_ICONQUESTION | MB_YESNO | MB_TOPMOST) == IDYES) {
    canClose = SaveHoliday();
  } else {
    Answered = true;
  }
}
