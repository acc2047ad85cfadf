#pragma once
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

// Turns an owner-drawn report list view into a two-level tree: header rows that collapse
// and expand with a plus/minus sign, ordinary rows with a 16 x 16 image and column texts,
// and empty separator rows that end a group. Draws every row itself.
class TListViewItems {
 public:
  struct TRow {
    std::vector<std::string> Texts;
    int ImageIndex = -1;
    int Indent = 0;
    int State = 0;  // a header's colour
    bool Header = false;
    bool Expanded = true;
    bool Separator = false;
    bool Visible = true;
    std::string DataText;  // a header's caption
    TRow* Parent = nullptr;
  };

  explicit TListViewItems(HWND listView);
  ~TListViewItems();
  TListViewItems(const TListViewItems&) = delete;
  TListViewItems& operator=(const TListViewItems&) = delete;

  void Clear();
  void AddRow(const std::vector<std::string>& texts, const std::string& dataText, bool header, int state,
              int imageIndex);
  // Collapses or expands the header at the item index; with onlySign, only when the point
  // (list coordinates) lies on its sign.
  void ToggleGroup(int itemIndex, POINT point, bool onlySign);
  bool DrawItem(const DRAWITEMSTRUCT& item);

  const TRow* RowOfItem(int itemIndex) const;
  int Count() const { return static_cast<int>(rows_.size()); }

 private:
  void InitDrawing();
  void InsertItem(TRow* row, int index);
  void DeleteItem(int index);
  void SetRedraw(bool on);
  void DrawHeaderRow(const TRow& row, RECT rect);
  void DrawPlainRow(const TRow& row, const RECT& rect);

  HWND listView_;
  HDC dc_;
  std::vector<std::unique_ptr<TRow>> rows_;
  HBITMAP images_[4] = {};
  HBITMAP plus_ = nullptr, minus_ = nullptr;
  HIMAGELIST imageList_ = nullptr;
  HBRUSH selectedBrush_, unselectedBrush_, selectedFrameBrush_, unselectedFrameBrush_, bandBrush_,
      separatorBrush_;
  int columnCount_ = 0;
  std::vector<UINT> alignments_;
  HFONT headerFont_ = nullptr;
  int indentStep_ = 0;
  std::string indentText_;
  int level_ = 0;
  TRow* lastParent_ = nullptr;
  bool drawingReady_ = false;
  bool dcPrepared_ = false;
};
