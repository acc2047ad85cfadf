/*
 * Builds a grid on a virtual report-style list view. The cell texts live in rows_, and the list
 * asks for each visible one through LVN_GETDISPINFOA, which Notify answers from Cell. Row 0 is the
 * column headers, which the list view keeps itself, so grid row r is list item r - 1. Each change
 * to rows_ is followed by LVM_SETITEMCOUNT or a redraw so the list shows the new data. Column
 * widths are measured here from rows_ rather than by the list view.
 */
#include "ui/StringGrid.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

TStringGrid::TStringGrid(TComponent* owner, TControl* parent) : TControl(owner, parent) {
  // The list asks for the texts it shows: a list view that keeps them itself takes time
  // that grows with the square of the rows to fill (16,667 rows: 14 s under Wine).
  CreateHandle(WC_LISTVIEWA, "",
               WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDATA,
               WS_EX_CLIENTEDGE);
  // The mask equals the value, so only these two extended styles are switched on and the others
  // stay as they are.
  SendMessageA(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
               LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
}

int TStringGrid::ColCount() const {
  HWND header = reinterpret_cast<HWND>(SendMessageA(Handle(), LVM_GETHEADER, 0, 0));
  return static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
}

void TStringGrid::SetColCount(int count) {
  while (ColCount() > count) SendMessageA(Handle(), LVM_DELETECOLUMN, ColCount() - 1, 0);
  // New columns are 64 wide with an empty header and are appended after the last one.
  while (ColCount() < count) {
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = 64;
    column.pszText = const_cast<char*>("");
    SendMessageA(Handle(), LVM_INSERTCOLUMNA, ColCount(), reinterpret_cast<LPARAM>(&column));
  }
}

void TStringGrid::SetColWidth(int column, int width) { SendMessageA(Handle(), LVM_SETCOLUMNWIDTH, column, width); }

namespace {

// The header draws its text between margins of three edges on each side.
int HeaderTextMargins() { return 6 * GetSystemMetrics(SM_CXEDGE); }
// What the list view adds to the widest text when it sizes a column to its items.
constexpr int kLabelPadding = 12;

}  // namespace

int TStringGrid::FittingColWidth(int column) const {
  // Measured here in the list's font: the list view's own sizing asks for every text
  // through a notification (2.4 s for 16,667 rows of four columns under Wine).
  const HDC dc = GetDC(Handle());
  // Selects the list's font so the measured extents match what the list draws.
  const HGDIOBJ kept = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(Handle(), WM_GETFONT, 0, 0)));
  // Each distinct text is measured once. The views point into rows_, which the loop does not
  // change.
  std::unordered_set<std::string_view> measured;
  int widest = 0;
  for (const std::vector<std::string>& cells : rows_) {
    // Rows shorter than the column show an empty cell there and are skipped.
    if (column >= static_cast<int>(cells.size()) || !measured.insert(cells[column]).second) continue;
    SIZE size{};
    GetTextExtentPoint32A(dc, cells[column].data(), static_cast<int>(cells[column].size()), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
  }
  SelectObject(dc, kept);
  ReleaseDC(Handle(), dc);
  const std::string header = Cell(column, 0);
  const int headerWidth = static_cast<int>(SendMessageA(Handle(), LVM_GETSTRINGWIDTHA, 0,
                                                        reinterpret_cast<LPARAM>(header.c_str())));
  // A widest text of 100 needs 112. The header text plus its margins wins when it is wider.
  return std::max(widest + kLabelPadding, headerWidth + HeaderTextMargins());
}

int TStringGrid::ColumnSpace() const {
  RECT client;
  GetClientRect(Handle(), &client);
  const LONG style = GetWindowLongA(Handle(), GWL_STYLE);
  // The client area as it is without either scroll bar.
  int width = client.right + (style & WS_VSCROLL ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  const int height = client.bottom + (style & WS_HSCROLL ? GetSystemMetrics(SM_CYHSCROLL) : 0);
  const int rows = RowCount() - 1;
  // Without data rows no vertical bar can be needed.
  if (rows == 0) return width;
  RECT header, item{};
  GetWindowRect(reinterpret_cast<HWND>(SendMessageA(Handle(), LVM_GETHEADER, 0, 0)), &header);
  // LVM_GETITEMRECT reads which rectangle to return from the left field.
  item.left = LVIR_BOUNDS;
  SendMessageA(Handle(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  // At least 1, so a zero-height rectangle cannot hide the overflow.
  const int rowHeight = std::max(1L, item.bottom - item.top);
  // 30 rows of 17 pixels (510) under a 20-pixel header in a 400-pixel list exceed 380, so the
  // vertical bar's width is taken off.
  if (rows * rowHeight > height - (header.bottom - header.top)) width -= GetSystemMetrics(SM_CXVSCROLL);
  return width;
}

int TStringGrid::RowCount() const { return 1 + static_cast<int>(rows_.size()); }

void TStringGrid::SetRowCount(int count) {
  // A count of 5 keeps 4 data rows; 0 or less keeps none, since row 0 is the header.
  rows_.resize(std::max(count, 1) - 1);
  SendMessageA(Handle(), LVM_SETITEMCOUNT, rows_.size(), 0);
}

std::string TStringGrid::Cell(int column, int row) const {
  if (row == 0) {
    char text[1024] = {};
    LVCOLUMNA header{};
    header.mask = LVCF_TEXT;
    header.pszText = text;
    // Header texts are read into a 1024-byte buffer, so at most 1023 characters come back.
    header.cchTextMax = sizeof text;
    SendMessageA(Handle(), LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(&header));
    return text;
  }
  // at() throws std::out_of_range for a row past the data. Columns past a row's cells read as
  // empty.
  const std::vector<std::string>& cells = rows_.at(row - 1);
  return column < static_cast<int>(cells.size()) ? cells[column] : std::string();
}

void TStringGrid::SetCell(int column, int row, const std::string& text) {
  if (row == 0) {
    LVCOLUMNA header{};
    header.mask = LVCF_TEXT;
    header.pszText = const_cast<char*>(text.c_str());
    SendMessageA(Handle(), LVM_SETCOLUMNA, column, reinterpret_cast<LPARAM>(&header));
    return;
  }
  std::vector<std::string>& cells = rows_.at(row - 1);
  // The row grows to hold the column; the cells in between are empty.
  if (column >= static_cast<int>(cells.size())) cells.resize(column + 1);
  cells[column] = text;
  // Only this item is repainted; the list fetches its new text through Notify.
  SendMessageA(Handle(), LVM_REDRAWITEMS, row - 1, row - 1);
}

void TStringGrid::SetRows(std::vector<std::vector<std::string>> rows) {
  rows_ = std::move(rows);
  SendMessageA(Handle(), LVM_SETITEMCOUNT, rows_.size(), 0);
  // Repaints everything, since a row count that stays the same would not make the list redraw.
  InvalidateRect(Handle(), nullptr, TRUE);
}

int TStringGrid::Row() const {
  // LVM_GETNEXTITEM from -1 returns the first selected item, or -1 when none is selected, which
  // becomes 0.
  return 1 + static_cast<int>(SendMessageA(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void TStringGrid::SetRow(int row) {
  LVITEMA item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(Handle(), LVM_SETITEMSTATE, row - 1, reinterpret_cast<LPARAM>(&item));
  SendMessageA(Handle(), LVM_ENSUREVISIBLE, row - 1, FALSE);
}

void TStringGrid::SetColor(TColor background) {
  SendMessageA(Handle(), LVM_SETBKCOLOR, 0, background);
  // Both colours are set so the cells' text background matches the empty area.
  SendMessageA(Handle(), LVM_SETTEXTBKCOLOR, 0, background);
}

LRESULT TStringGrid::Notify(NMHDR* header) {
  if (header->code == NM_DBLCLK && OnDblClick) OnDblClick(this);
  if (header->code == LVN_GETDISPINFOA) {
    LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(header)->item;
    if (item.mask & LVIF_TEXT && item.cchTextMax > 0)
      lstrcpynA(item.pszText, Cell(item.iSubItem, item.iItem + 1).c_str(), item.cchTextMax);
  }
  return 0;
}
