#pragma once
#include <deque>
#include <string>

#include "ui/RichEdit.h"

// The report pane as the calculators append to it, within bounds: the platform's rich
// edit holds several kilobytes a line and slows down past a few ten thousand lines, so a
// result keeps at most kResultLines lines (longer listings are shortened) and the pane at
// most kPaneLines, earlier results giving way to new ones.
class TReportPane {
 public:
  static constexpr int kResultLines = 10'000;
  static constexpr int kPaneLines = 40'000;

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
  void RemoveFirstLines(int cut);

  TRichEdit& edit_;
  int resultLines_ = 0;
  std::deque<int> resultStarts_;  // the first line of each result in the pane
  int removed_ = 0;               // lines removed since the pane was last cleared
  bool removedLineShown_ = false;
};
