#include "ReportPane.h"

#include <algorithm>

#include "ReportShortening.h"

void TReportPane::BeginResult() {
  resultLines_ = 0;
  resultStarts_.push_back(edit_.TextLength() == 0 ? 0 : edit_.ParagraphCount());
}

void TReportPane::Add(const std::string& text) {
  const std::string kept = ShortenedReportText(text, kResultLines - resultLines_, kResultLines);
  const int lines = ReportLineCount(kept);
  MakeRoom(lines);
  edit_.Lines().Add(kept);
  resultLines_ += lines;
}

void TReportPane::Clear() {
  edit_.Clear();
  resultLines_ = 0;
  resultStarts_.clear();
  removed_ = 0;
  removedLineShown_ = false;
}

int TReportPane::PaneLines() const { return edit_.TextLength() == 0 ? 0 : edit_.ParagraphCount(); }

// Earlier lines give way, whole results where they can, at least a quarter of the bound
// at a time: each removal reads the whole text.
void TReportPane::MakeRoom(int lines) {
  const int paneLines = PaneLines();
  if (paneLines + lines <= kPaneLines) return;
  const int needed = std::max(paneLines + lines - kPaneLines + 1, kPaneLines / 4);
  RemoveFirstLines(CutBefore(needed, paneLines), paneLines);
}

// The start of the first result at or after the needed line (the current result starts
// after the last line), else the needed line.
int TReportPane::CutBefore(int needed, int paneLines) const {
  for (int start : resultStarts_)
    if (start >= needed && start <= paneLines) return start;
  return std::min(needed, paneLines);
}

// The removed lines' place takes the line that says so; the caret's attributes, which
// the caller may have set for the text to come, are kept.
void TReportPane::RemoveFirstLines(int cut, int paneLines) {
  TTextAttributes& attributes = edit_.SelAttributes();
  const TColor color = attributes.Color();
  const TFontStyles style = attributes.Style();
  removed_ += cut - (removedLineShown_ ? 1 : 0);
  edit_.RemoveStart(edit_.ParagraphStart(cut));
  edit_.SetSelStart(0);
  attributes.ResetToFont();
  edit_.SetSelText(RemovedLinesText(removed_, kPaneLines) + (cut < paneLines ? "\r\n" : ""));
  removedLineShown_ = true;
  std::erase_if(resultStarts_, [cut](int start) { return start < cut; });
  for (int& start : resultStarts_) start -= cut - 1;
  edit_.SetSelStart(edit_.TextLength());
  attributes.ResetToFont();
  attributes.SetColor(color);
  attributes.SetStyle(style);
}
