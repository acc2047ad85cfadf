#pragma once
#include <string>
#include <vector>

#include "ui/Control.h"

// A grid of texts on the platform's list view in report style: row 0 is the header
// row, rows 1 to RowCount - 1 hold the data, kept by the grid; a click selects a whole row.
class TStringGrid : public TControl {
 public:
  TStringGrid(TComponent* owner, TControl* parent);

  int ColCount() const;
  void SetColCount(int count);
  void SetColWidth(int column, int width);
  // The width that shows the column's longest text, its header's included, whole.
  int FittingColWidth(int column) const;
  // The width the columns have without a horizontal scroll bar: the client width less
  // the vertical scroll bar when the rows do not all fit.
  int ColumnSpace() const;
  int RowCount() const;
  void SetRowCount(int count);
  std::string Cell(int column, int row) const;
  void SetCell(int column, int row, const std::string& text);
  // Rows 1 .. rows.size() in one go, each a list of cells (a long list fills at once).
  void SetRows(std::vector<std::vector<std::string>> rows);
  // The selected data row; 0 when none is selected (a click on the empty space under
  // the rows takes the selection away).
  int Row() const;
  void SetRow(int row);
  void SetColor(TColor background);
  TNotifyEvent OnDblClick;

 protected:
  LRESULT Notify(NMHDR* header) override;

 private:
  std::vector<std::vector<std::string>> rows_;  // the cells of rows 1 .. RowCount - 1
};
