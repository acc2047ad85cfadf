#pragma once
#include <deque>
#include <string>

#include "ui/RichEdit.h"

// The report pane as the calculators append to it, within bounds: a result keeps at most
// kResultLines lines (longer listings are shortened; once they are spent, each further
// block keeps its first line, the left-out line and its last three, so a Count's totals
// stay) and the pane at most kPaneLines, earlier results giving way to new ones. Wine's rich edit holds 6 to 15 KB a
// line, and after many short reports its heap is so cut up that a change of width, which wraps every line again,
// took 1.3 s with 6,600 lines shown and 5 s with 13,000 (PaneMemoryBench). Two whole results and the line that tells of
// removed ones fit in the pane.
class TReportPane {
 public:
  static constexpr int kResultLines = 2'500;
  static constexpr int kPaneLines = 6'000;

  explicit TReportPane(TRichEdit& edit) : edit_(edit) {}
  // A new result starts at the end of the pane.
  void BeginResult();
  // Appends a line (text with line breaks makes several) to the current result, with
  // the attributes at the caret.
  void Add(const std::string& text);
  void Clear();

 private:
  int PaneLines() const;
  void MakeRoom(int lines);
  int CutBefore(int needed, int paneLines) const;
  void RemoveFirstLines(int cut, int paneLines);

  TRichEdit& edit_;
  int resultLines_ = 0;
  std::deque<int> resultStarts_;  // the first line of each result in the pane
  int removed_ = 0;               // lines removed since the pane was last cleared
  bool removedLineShown_ = false;
};
