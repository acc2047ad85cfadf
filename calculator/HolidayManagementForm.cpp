/*
 * Shows the holiday sections of the holiday file in a four-column grid, and runs adding, editing,
 * deleting and copying through actions that buttons, a popup menu and keys share. RefreshGrid
 * reads the file into listed_, fills the grid and picks the section name offered to a new holiday.
 * A delete goes through THolidayFileChange, which erases the section only if it still matches
 * listed_. Adding and editing happen in TFrmHolidayEntry, after which the grid is refreshed unless
 * that dialog was cancelled. Row 0 of the grid is the header, so a row above 0 means a holiday is
 * selected.
 */
#include "HolidayManagementForm.h"

#include <algorithm>

#include "CommonHelpers.h"
#include "HolidayEntryForm.h"
#include "HolidayFile.h"
#include "HolidayFileChange.h"
#include "HourGlass.h"
#include "rt/Format.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Clipboard.h"

namespace {

constexpr TColor kInfoBackground = RGB(255, 255, 225);
// The share of the list's width the name and the pattern columns were drawn with.
constexpr int kDesignedNameWidth = 207, kDesignedPatternWidth = 288;

}  // namespace

// Each action belongs to ActionList1 and gets a fresh command id; its OnExecute lambda captures
// this form and calls the given member function on it.
TAction* TFrmHolidayManagement::NewAction(const std::string& caption, const std::string& hint, TShortCut shortCut,
                                          void (TFrmHolidayManagement::*method)(TComponent*)) {
  auto* action = new TAction(ActionList1, NewCommandId());
  action->SetCaption(caption);
  action->SetHint(hint);
  action->SetShortCut(shortCut);
  action->OnExecute = [this, method](TComponent* sender) { (this->*method)(sender); };
  return action;
}

TFrmHolidayManagement::TFrmHolidayManagement(TComponent* owner) : TForm(owner) {
  SetCaption("Holiday Management");
  SetBorderStyle(bsDialog);
  Position = poScreenCenter;
  SetClientSize(640, 330);

  ActionList1 = new TActionList(this);
  ActionList1->OnUpdate = [this](TComponent* sender) { ActionList1Update(sender); };
  using F = TFrmHolidayManagement;
  ActionAddHoliday = NewAction("&Add...", "Add a holiday", scCtrl | 'A', &F::ActionAddHolidayExecute);
  ActionEditHoliday = NewAction("&Edit...", "Edit the selected holiday", scCtrl | 'E', &F::ActionEditHolidayExecute);
  ActionDelHoliday = NewAction("&Del", "Delete a holiday", VK_DELETE, &F::ActionDelHolidayExecute);
  ActionCopyHolidays =
      NewAction("Copy All Holidays", "Copy all holidays to the clipboard.", scCtrl | 'C', &F::ActionCopyHolidaysExecute);
  ActionClose = NewAction("&Close", "Close this dialog.", scNone, &F::ActionCloseExecute);

  PopupMenu1 = new TPopupMenu(this);
  TMenuItem* items = PopupMenu1->Items();
  items->Add(ActionAddHoliday);
  items->Add(ActionEditHoliday);
  items->AddSeparator();
  items->Add(ActionDelHoliday);
  items->AddSeparator();
  items->Add(ActionCopyHolidays);

  StringGridMain = new TStringGrid(this, this);
  StringGridMain->SetBounds(8, 8, 624, 276);
  StringGridMain->SetColCount(4);
  StringGridMain->SetColor(kInfoBackground);
  StringGridMain->PopupMenu = PopupMenu1;
  StringGridMain->OnDblClick = [this](TComponent* sender) { StringGridMainDblClick(sender); };
  StringGridMain->OnKeyPress = [this](TComponent* sender, char& key) { StringGridMainKeyPress(sender, key); };

  int left = 8;
  // Three buttons 85 pixels apart, at left 8, 93 and 178.
  for (TAction* action : {ActionAddHoliday, ActionEditHoliday, ActionDelHoliday}) {
    auto* button = new TButton(this, this);
    button->SetAction(action);
    button->SetBounds(left, 296, 75, 25);
    left += 85;
  }
  auto* close = new TButton(this, this);
  close->SetAction(ActionClose);
  close->SetBounds(557, 296, 75, 25);
  close->Cancel = true;
  // Enter edits (or adds) and the arrows choose a row from the start.
  SetActiveControl(StringGridMain);

  // The grid is first filled only once the form is created, through FormCreate.
  OnCreate = [this](TComponent* sender) { FormCreate(sender); };
}

void TFrmHolidayManagement::FormCreate(TComponent*) { RefreshGrid(); }

void TFrmHolidayManagement::SetGridHeader() {
  const char* titles[] = {"No.", "Name", "Recurrence Pattern", "Enabled"};
  for (int column = 0; column < 4; ++column) StringGridMain->SetCell(column, 0, titles[column]);
}

void TFrmHolidayManagement::RefreshGrid() {
  const THourGlass hourGlass;
  SetGridHeader();
  try {
    // A fresh snapshot each time; listed_ is the baseline a later delete compares against, so it
    // must be reread after every change.
    listed_ = TIniFileSnapshot::Read(HolidayIniPath());
  } catch (const EIniFileException& e) {
    // Listed as empty; a new holiday still never takes a section the file holds.
    listed_ = TIniFileSnapshot("");
    ShowTypedMessage(6, "Fail to read the holidays." + std::string("\r") + e.Message());
  }
  const std::vector<std::string> sections = ReadHolidaySections(listed_);
  std::vector<std::vector<std::string>> rows;
  rows.reserve(sections.size());
  for (const std::string& section : sections)
    rows.push_back({section, listed_.ReadString(section, "HolidayName", ""), listed_.ReadString(section, "HolidayRPDesc", ""),
                    listed_.ReadBool(section, "HolidayEnabled", true) ? "True" : "False"});
  StringGridMain->SetRows(std::move(rows));
  // Computed from the listed names only; the save checks the file as it is then.
  nextSectionName_ = NextHolidaySectionName(sections);
  FitGridColumns();
  // Row 1 is the first holiday below the header; with no holiday the selection is left as it is.
  if (!sections.empty()) StringGridMain->SetRow(1);
}

// Each column as wide as its longest text; what the client area has over goes to the
// name and the pattern, as the designed widths share it.
void TFrmHolidayManagement::FitGridColumns() {
  int widths[4], total = 0;
  for (int column = 0; column < 4; ++column) total += widths[column] = StringGridMain->FittingColWidth(column);
  // Example: fitted widths summing to 400 in a space of 620 leave 220; the name gets 220 * 207 /
  // 495 = 92 and the pattern the other 128, so rounding loses no pixel. With no spare, the columns
  // keep their fitted widths and may be wider than the space.
  const int spare = StringGridMain->ColumnSpace() - total;
  if (spare > 0) {
    const int toName = spare * kDesignedNameWidth / (kDesignedNameWidth + kDesignedPatternWidth);
    widths[1] += toName;
    widths[2] += spare - toName;
  }
  for (int column = 0; column < 4; ++column) StringGridMain->SetColWidth(column, widths[column]);
}

void TFrmHolidayManagement::ActionList1Update(TComponent*) {
  // Row 0 is the header, so only rows from 1 on count as a selection.
  const bool selected = StringGridMain->Row() > 0;
  ActionEditHoliday->SetEnabled(selected);
  ActionDelHoliday->SetEnabled(selected);
}

void TFrmHolidayManagement::OpenEntry(int tag, const std::string& section) {
  if (tag == TFrmHolidayEntry::EditEntryTag) {
    // An entry the file cannot give back is not opened, so saving it cannot replace
    // what the file holds with defaults.
    try {
      // Read only for the exceptions it may raise: the rule itself is discarded, and any Exception
      // from reading stops the edit.
      ReadHolidayRule(TIniFileSnapshot::Read(HolidayIniPath()), section);
    } catch (const Exception& e) {
      ShowTypedMessage(6, e.Message());
      return;
    }
  }
  auto entry = TForm::Create<TFrmHolidayEntry>(this);
  entry->Tag = tag;
  entry->SectionName = section;
  // Modal, so the grid is refreshed only after the entry dialog closes; a cancelled dialog leaves
  // the grid and listed_ as they were.
  entry->ShowModal();
  if (!entry->Cancelled) RefreshGrid();
}

void TFrmHolidayManagement::ActionAddHolidayExecute(TComponent*) {
  OpenEntry(TFrmHolidayEntry::NewEntryTag, nextSectionName_);
}

void TFrmHolidayManagement::ActionEditHolidayExecute(TComponent*) {
  if (StringGridMain->Row() < 1) return;
  // Column 0 holds the section name, which identifies the holiday in the file.
  OpenEntry(TFrmHolidayEntry::EditEntryTag, StringGridMain->Cell(0, StringGridMain->Row()));
}

void TFrmHolidayManagement::ActionDelHolidayExecute(TComponent*) {
  if (StringGridMain->Row() < 1) return;
  // The default button is No, so Enter alone does not delete.
  if (Application->MessageBox("Do you want to delete the selected entry?", "Confirm",
                              MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2 | MB_TOPMOST | MB_SYSTEMMODAL) != IDYES)
    return;
  const int row = StringGridMain->Row();
  const std::string section = StringGridMain->Cell(0, row);
  std::string failure;
  try {
    // A section another program deleted already is gone as asked.
    if (THolidayFileChange(HolidayIniPath()).Erase(section, listed_.SectionEntries(section)) ==
        THolidayFileChange::TResult::ChangedElsewhere)
      failure = "[" + section + "] was changed by another program after it was listed here, and is kept.";
  } catch (const EIniFileException& e) {
    failure = e.Message();
  }
  if (!failure.empty()) ShowTypedMessage(6, "Fail to delete the holiday." + std::string("\r") + failure);
  // Refreshed even after a failure, so the grid shows the file as it is now.
  RefreshGrid();
  // The row that took the deleted one's place, or the new last row.
  if (StringGridMain->RowCount() > 1) StringGridMain->SetRow(std::min(row, StringGridMain->RowCount() - 1));
}

std::string TFrmHolidayManagement::GridText() const {
  std::string text;
  for (int row = 0; row < StringGridMain->RowCount(); ++row)
    text = Format("%s\r\n%s\t%s\t%s\t%s", {text, StringGridMain->Cell(0, row), StringGridMain->Cell(1, row),
                                           StringGridMain->Cell(2, row), StringGridMain->Cell(3, row)});
  return text;
}

void TFrmHolidayManagement::ActionCopyHolidaysExecute(TComponent*) { SetClipboardText(GridText()); }

void TFrmHolidayManagement::ActionCloseExecute(TComponent*) { Close(); }

void TFrmHolidayManagement::StringGridMainDblClick(TComponent* sender) { ActionEditHolidayExecute(sender); }

void TFrmHolidayManagement::StringGridMainKeyPress(TComponent* sender, char& key) {
  if (key != VK_RETURN) return;
  // Setting key to 0 consumes the Enter press.
  key = 0;
  // A grid holding only the header row has no holiday to edit, so Enter adds one instead.
  if (StringGridMain->RowCount() < 2)
    ActionAddHolidayExecute(sender);
  else
    ActionEditHolidayExecute(sender);
}
