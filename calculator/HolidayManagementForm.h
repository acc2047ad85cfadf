#pragma once
#include <string>

#include "io/IniFileSnapshot.h"
#include "ui/Action.h"
#include "ui/Form.h"
#include "ui/Menu.h"
#include "ui/StringGrid.h"

// "Holiday Management": the holidays of the holiday file in a grid, with adding,
// editing, deleting and copying them.
class TFrmHolidayManagement : public TForm {
 public:
  explicit TFrmHolidayManagement(TComponent* owner);

  TStringGrid* StringGridMain;
  TPopupMenu* PopupMenu1;
  TActionList* ActionList1;
  TAction* ActionAddHoliday;
  TAction* ActionEditHoliday;
  TAction* ActionDelHoliday;
  TAction* ActionCopyHolidays;
  TAction* ActionClose;

  // The section a new holiday gets.
  const std::string& NextSectionName() const { return nextSectionName_; }

  void RefreshGrid();
  void SetGridHeader();
  // Every row, the header first, as lines of tab-separated cells, each line preceded by
  // a line break.
  std::string GridText() const;

  void FormCreate(TComponent* sender);
  void ActionList1Update(TComponent* sender);
  void ActionAddHolidayExecute(TComponent* sender);
  void ActionEditHolidayExecute(TComponent* sender);
  void ActionDelHolidayExecute(TComponent* sender);
  void ActionCopyHolidaysExecute(TComponent* sender);
  void ActionCloseExecute(TComponent* sender);
  void StringGridMainDblClick(TComponent* sender);
  void StringGridMainKeyPress(TComponent* sender, char& key);

 private:
  TAction* NewAction(const std::string& caption, const std::string& hint, TShortCut shortCut,
                     void (TFrmHolidayManagement::*method)(TComponent*));
  void OpenEntry(int tag, const std::string& section);
  void FitGridColumns();
  std::string nextSectionName_;
  // The file as the grid lists it: a delete does not erase a section changed since.
  TIniFileSnapshot listed_{""};
};
