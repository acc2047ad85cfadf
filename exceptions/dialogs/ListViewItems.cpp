/*
 * Keeps every row of an owner-drawn report list view in rows_, which owns them, while the list
 * view holds only the visible rows, each item's lParam pointing at its TRow. AddRow appends a row
 * and its item, and its first call reads the columns and sets the fonts and the indent, so the
 * columns must exist before the first row. ToggleGroup inserts or deletes the items under a header
 * as it expands or collapses. DrawItem reads the row back from itemData and paints it into the
 * list's own device context with the brushes and bitmaps made here.
 */
#include "dialogs/ListViewItems.h"

#include <commctrl.h>

#include <algorithm>

#include "dialogs/DialogPainting.h"
#include "dialogs/DialogWindow.h"

namespace {

// The plus/minus sign's hit box, in pixels from the item's top-left corner, plus one indent step
// for a header with a Parent; it lies inside the 13 x 13 sign that DrawHeaderRow draws at offset
// 1.
constexpr int kSignLeft = 2, kSignRight = 12, kSignTop = 2, kSignBottom = 12;

bool IsBlank(const std::string& text) { return TrimmedText(text).empty(); }

COLORREF HeaderColour(int state) {
  switch (state) {
    case 1: return RGB(0, 0, 128);
    case 3: return RGB(128, 0, 0);
    default: return RGB(96, 96, 96);
  }
}

}  // namespace

TListViewItems::TListViewItems(HWND listView)
    : listView_(listView),
      dc_(GetDC(listView)),
      selectedBrush_(CreateSolidBrush(RGB(204, 218, 241))),
      unselectedBrush_(CreateSolidBrush(RGB(255, 255, 255))),
      selectedFrameBrush_(CreateSolidBrush(RGB(49, 106, 197))),
      unselectedFrameBrush_(CreateSolidBrush(RGB(152, 181, 226))),
      bandBrush_(CreateSolidBrush(RGB(123, 164, 224))),
      separatorBrush_(CreateSolidBrush(RGB(206, 203, 194))) {
  const char* names[] = {"VX_DLL", "VX_QMX", "VX_QWY", "VX_QTN"};
  imageList_ = ImageList_Create(16, 16, ILC_COLORDDB, 4, 4);
  for (int i = 0; i < 4; ++i) {
    images_[i] = LoadBitmapA(DialogResourceModule(), names[i]);
    ImageList_Add(imageList_, images_[i], nullptr);
  }
  plus_ = LoadBitmapA(DialogResourceModule(), "VX_PLUS");
  minus_ = LoadBitmapA(DialogResourceModule(), "VX_MINUS");
  // A small image list makes the rows 16 pixels high; drawing uses the bitmaps.
  SendMessageA(listView_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(imageList_));
}

TListViewItems::~TListViewItems() {
  Clear();
  for (HBRUSH brush : {selectedBrush_, unselectedBrush_, selectedFrameBrush_, unselectedFrameBrush_, bandBrush_,
                       separatorBrush_})
    DeleteObject(brush);
  for (HBITMAP bitmap : images_) DeleteObject(bitmap);
  DeleteObject(plus_);
  DeleteObject(minus_);
  // The image list is detached while the list view still exists, so the list view holds no
  // destroyed image list; Clear, above, has already freed the bold header font.
  if (IsWindow(listView_)) SendMessageA(listView_, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
  ImageList_Destroy(imageList_);
  ReleaseDC(listView_, dc_);
}

void TListViewItems::Clear() {
  rows_.clear();
  if (headerFont_) DeleteObject(headerFont_);
  headerFont_ = nullptr;
  drawingReady_ = false;
  lastParent_ = nullptr;
  level_ = 0;
}

void TListViewItems::InitDrawing() {
  HWND header = reinterpret_cast<HWND>(SendMessageA(listView_, LVM_GETHEADER, 0, 0));
  columnCount_ = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
  alignments_.clear();
  for (int i = 0; i < columnCount_; ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_FMT;
    SendMessageA(listView_, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    const int format = column.fmt & LVCFMT_JUSTIFYMASK;
    alignments_.push_back(format == LVCFMT_RIGHT ? DT_RIGHT : format == LVCFMT_CENTER ? DT_CENTER : DT_LEFT);
  }
  HFONT listFont = reinterpret_cast<HFONT>(SendMessageA(listView_, WM_GETFONT, 0, 0));
  indentText_.clear();
  // Adds spaces until their width reaches 14 pixels (or 64 spaces), so indentStep_ is the smallest
  // whole-space width of at least 14; with a 4-pixel space that is 4 spaces and 16 pixels.
  // Indented rows get these spaces before their first text, so the text moves as far as their
  // image and background.
  do {
    indentText_ += ' ';
    indentStep_ = MeasureTextWidth(listView_, listFont, indentText_);
  } while (indentStep_ < 14 && indentText_.size() < 64);
  LOGFONTA font{};
  GetObjectA(listFont ? listFont : GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  font.lfWeight = FW_BOLD;
  headerFont_ = CreateFontIndirectA(&font);
  drawingReady_ = true;
}

void TListViewItems::AddRow(const std::vector<std::string>& texts, const std::string& dataText, bool header,
                            int state, int imageIndex) {
  if (!drawingReady_) InitDrawing();
  auto row = std::make_unique<TRow>();
  row->Texts = texts;
  row->ImageIndex = imageIndex;
  row->Header = header;
  row->State = state;
  row->Separator = !header && (texts.empty() || IsBlank(texts[0]));
  // level_ counts the headers since the last separator, and rows are indented once it reaches 2.
  // Example: separator, header A (level 1, indent 0), its row (indent 0), header B (level 2,
  // indent 1), its row (indent 1), separator (level 0).
  if (header) ++level_;
  if (row->Separator) level_ = 0;
  row->Indent = row->Separator || level_ < 2 ? 0 : 1;
  if (row->Indent && !row->Texts.empty()) row->Texts[0] = indentText_ + row->Texts[0];
  row->DataText = dataText;
  // Parent is the row added just before, unless that row was a separator, so it need not be a
  // header; a header that has one is drawn and hit-tested one indent step in.
  row->Parent = lastParent_;
  lastParent_ = row->Separator ? nullptr : row.get();
  rows_.push_back(std::move(row));
  InsertItem(rows_.back().get(), -1);
}

void TListViewItems::InsertItem(TRow* row, int index) {
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = index < 0 ? static_cast<int>(SendMessageA(listView_, LVM_GETITEMCOUNT, 0, 0)) : index;
  // A copy, since pszText takes a non-const pointer; the sub-item texts are then set at the index
  // that LVM_INSERTITEMA returned.
  std::string first = row->Texts.empty() ? "" : row->Texts[0];
  item.pszText = first.data();
  item.iImage = row->ImageIndex;
  item.lParam = reinterpret_cast<LPARAM>(row);
  const int at = static_cast<int>(SendMessageA(listView_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  for (size_t column = 1; column < row->Texts.size(); ++column) {
    LVITEMA sub{};
    sub.iSubItem = static_cast<int>(column);
    sub.pszText = row->Texts[column].data();
    SendMessageA(listView_, LVM_SETITEMTEXTA, at, reinterpret_cast<LPARAM>(&sub));
  }
}

void TListViewItems::DeleteItem(int index) { SendMessageA(listView_, LVM_DELETEITEM, index, 0); }

void TListViewItems::SetRedraw(bool on) {
  SendMessageA(listView_, WM_SETREDRAW, on, 0);
  if (on) InvalidateRect(listView_, nullptr, TRUE);
}

const TListViewItems::TRow* TListViewItems::RowOfItem(int itemIndex) const {
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = itemIndex;
  if (!SendMessageA(listView_, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  return reinterpret_cast<const TRow*>(item.lParam);
}

void TListViewItems::ToggleGroup(int itemIndex, POINT point, bool onlySign) {
  TRow* header = const_cast<TRow*>(RowOfItem(itemIndex));
  if (!header || !header->Header) return;
  if (onlySign) {
    RECT rect{LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(listView_, LVM_GETITEMRECT, itemIndex, reinterpret_cast<LPARAM>(&rect));
    const int s = header->Parent ? indentStep_ : 0;
    const int x = point.x - rect.left, y = point.y - rect.top;
    if (x < s + kSignLeft || x > s + kSignRight || y < kSignTop || y > kSignBottom) return;
  }
  header->Expanded = !header->Expanded;
  SetRedraw(false);
  auto at = std::find_if(rows_.begin(), rows_.end(), [header](const auto& row) { return row.get() == header; });
  // index follows the list position of the row in hand. It steps past rows already shown, stays
  // put after a deletion because the next items move up, and grows after each insertion.
  int index = itemIndex + 1;
  for (++at; at != rows_.end() && !(*at)->Separator; ++at) {
    TRow& row = **at;
    const bool wasVisible = row.Visible;
    row.Visible = header->Expanded;
    if (row.Visible && !wasVisible) {
      InsertItem(&row, index++);
      // The rows of a collapsed inner header stay hidden.
      if (row.Header && !row.Expanded) break;
    } else if (!row.Visible && wasVisible) {
      DeleteItem(index);
    } else if (row.Visible) {
      ++index;
    }
  }
  SetRedraw(true);
  // The header's own item is redrawn so that its sign switches between plus and minus.
  SendMessageA(listView_, LVM_REDRAWITEMS, itemIndex, itemIndex);
}

void TListViewItems::DrawHeaderRow(const TRow& row, RECT rect) {
  SetTextColor(dc_, HeaderColour(row.State));
  const int left = rect.left;
  // Drawn where ToggleGroup looks for the sign.
  if (row.Parent) rect.left += indentStep_;
  // A 2-pixel band along the bottom, started at the row's unindented left so that it also runs
  // under the sign.
  RECT band{left + 2, rect.bottom - 2, rect.right, rect.bottom};
  FillRect(dc_, &band, bandBrush_);
  // The caption comes from DataText, not Texts, and is drawn bold 15 pixels right of the sign's
  // left.
  RECT text{rect.left + 15, rect.top - 1, rect.right, rect.bottom - 1};
  HGDIOBJ oldFont = SelectObject(dc_, headerFont_);
  DrawTextA(dc_, row.DataText.c_str(), -1, &text, DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
  SelectObject(dc_, oldFont);
  DrawTransparentBitmap(dc_, row.Expanded ? minus_ : plus_, rect.left + 1, rect.top + 1, 13, 13);
}

void TListViewItems::DrawPlainRow(const TRow& row, const RECT& rect) {
  SetTextColor(dc_, RGB(0, 0, 0));
  // The image and the bottom line start at the indent. The first column's text starts 20 pixels
  // in, past the 16-pixel image at +2, and indented rows carry indent spaces in their text, so
  // image and text move together.
  const int indentLeft = rect.left + row.Indent * indentStep_ + 2;
  if (row.ImageIndex >= 0 && row.ImageIndex < 4)
    DrawTransparentBitmap(dc_, images_[row.ImageIndex], indentLeft, rect.top, 16, 16);
  if (!row.Separator) {
    RECT line{indentLeft, rect.bottom - 1, rect.right, rect.bottom};
    FillRect(dc_, &line, separatorBrush_);
  }
  int x = rect.left;
  for (int column = 0; column < columnCount_; ++column) {
    const int width = static_cast<int>(SendMessageA(listView_, LVM_GETCOLUMNWIDTH, column, 0));
    // Each column's cell is its current width inset by 6 pixels, except that the first column's
    // left is at 20 and its right is inset by 2.
    RECT text{x + (column == 0 ? 20 : 6), rect.top, x + width - 6 + (column == 0 ? 4 : 0), rect.bottom};
    if (column < static_cast<int>(row.Texts.size()))
      DrawTextA(dc_, row.Texts[column].c_str(), -1, &text,
                alignments_[column] | DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    x += width;
  }
}

bool TListViewItems::DrawItem(const DRAWITEMSTRUCT& item) {
  const TRow* row = reinterpret_cast<const TRow*>(item.itemData);
  if (!row) return true;
  // All draw-item calls paint into dc_, which was got once from the list view, so it takes the
  // font, pen, brush and palette of the first draw-item context and keeps them.
  if (!dcPrepared_) {
    // The draw-item context's objects, once, into the list's own context.
    SelectObject(dc_, GetCurrentObject(item.hDC, OBJ_FONT));
    SelectObject(dc_, GetCurrentObject(item.hDC, OBJ_PEN));
    SelectObject(dc_, GetCurrentObject(item.hDC, OBJ_BRUSH));
    SelectPalette(dc_, static_cast<HPALETTE>(GetCurrentObject(item.hDC, OBJ_PAL)), FALSE);
    SetBkMode(dc_, TRANSPARENT);
    dcPrepared_ = true;
  }
  const bool selected = item.itemState & ODS_SELECTED;
  RECT rect = item.rcItem;
  RECT background{rect.left + row->Indent * indentStep_ + 2, rect.top, rect.right, rect.bottom};
  FillRect(dc_, &background, selected ? selectedBrush_ : unselectedBrush_);
  if (row->Header) DrawHeaderRow(*row, rect);
  else DrawPlainRow(*row, rect);
  // The focus frame uses the strong colour only when the row is selected and the list has the
  // keyboard focus.
  if (item.itemState & ODS_FOCUS)
    FrameRect(dc_, &rect, selected && GetFocus() == listView_ ? selectedFrameBrush_ : unselectedFrameBrush_);
  return true;
}
