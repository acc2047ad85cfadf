#include "ui/StringGrid.h"

#include <algorithm>

TStringGrid::TStringGrid(TComponent* owner, TControl* parent) : TControl(owner, parent) {
  CreateHandle(WC_LISTVIEWA, "", WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
               WS_EX_CLIENTEDGE);
  SendMessageA(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
               LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
}

int TStringGrid::ColCount() const {
  HWND header = reinterpret_cast<HWND>(SendMessageA(Handle(), LVM_GETHEADER, 0, 0));
  return static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
}

void TStringGrid::SetColCount(int count) {
  while (ColCount() > count) SendMessageA(Handle(), LVM_DELETECOLUMN, ColCount() - 1, 0);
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

}  // namespace

int TStringGrid::FittingColWidth(int column) const {
  // The list view measures its items as it draws them, with its own font and padding.
  const LRESULT kept = SendMessageA(Handle(), LVM_GETCOLUMNWIDTH, column, 0);
  SendMessageA(Handle(), LVM_SETCOLUMNWIDTH, column, LVSCW_AUTOSIZE);
  const int items = static_cast<int>(SendMessageA(Handle(), LVM_GETCOLUMNWIDTH, column, 0));
  SendMessageA(Handle(), LVM_SETCOLUMNWIDTH, column, kept);
  const std::string header = Cell(column, 0);
  const int headerWidth = static_cast<int>(SendMessageA(Handle(), LVM_GETSTRINGWIDTHA, 0,
                                                        reinterpret_cast<LPARAM>(header.c_str())));
  return std::max(items, headerWidth + HeaderTextMargins());
}

int TStringGrid::ColumnSpace() const {
  RECT client;
  GetClientRect(Handle(), &client);
  const LONG style = GetWindowLongA(Handle(), GWL_STYLE);
  // The client area as it is without either scroll bar.
  int width = client.right + (style & WS_VSCROLL ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  const int height = client.bottom + (style & WS_HSCROLL ? GetSystemMetrics(SM_CYHSCROLL) : 0);
  const int rows = RowCount() - 1;
  if (rows == 0) return width;
  RECT header, item{};
  GetWindowRect(reinterpret_cast<HWND>(SendMessageA(Handle(), LVM_GETHEADER, 0, 0)), &header);
  item.left = LVIR_BOUNDS;
  SendMessageA(Handle(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  const int rowHeight = std::max(1L, item.bottom - item.top);
  if (rows * rowHeight > height - (header.bottom - header.top)) width -= GetSystemMetrics(SM_CXVSCROLL);
  return width;
}

int TStringGrid::RowCount() const { return 1 + static_cast<int>(SendMessageA(Handle(), LVM_GETITEMCOUNT, 0, 0)); }

void TStringGrid::SetRowCount(int count) {
  while (RowCount() > count && RowCount() > 1) SendMessageA(Handle(), LVM_DELETEITEM, RowCount() - 2, 0);
  while (RowCount() < count) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = RowCount() - 1;
    item.pszText = const_cast<char*>("");
    SendMessageA(Handle(), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
}

std::string TStringGrid::Cell(int column, int row) const {
  char text[1024] = {};
  if (row == 0) {
    LVCOLUMNA header{};
    header.mask = LVCF_TEXT;
    header.pszText = text;
    header.cchTextMax = sizeof text;
    SendMessageA(Handle(), LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(&header));
  } else {
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(Handle(), LVM_GETITEMTEXTA, row - 1, reinterpret_cast<LPARAM>(&item));
  }
  return text;
}

void TStringGrid::SetCell(int column, int row, const std::string& text) {
  if (row == 0) {
    LVCOLUMNA header{};
    header.mask = LVCF_TEXT;
    header.pszText = const_cast<char*>(text.c_str());
    SendMessageA(Handle(), LVM_SETCOLUMNA, column, reinterpret_cast<LPARAM>(&header));
    return;
  }
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text.c_str());
  SendMessageA(Handle(), LVM_SETITEMTEXTA, row - 1, reinterpret_cast<LPARAM>(&item));
}

int TStringGrid::Row() const {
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
  SendMessageA(Handle(), LVM_SETTEXTBKCOLOR, 0, background);
}

LRESULT TStringGrid::Notify(NMHDR* header) {
  if (header->code == NM_DBLCLK && OnDblClick) OnDblClick(this);
  return 0;
}
