/*
 * Lays out the report's plain-text tables. Column widths start from the titles and minimum widths
 * and only ever grow through Fit and FitCaption. Rows, captions and separators are padded to the
 * widths at the time they are written, so all fitting must come first or the rows will not line
 * up.
 */
#include "reports/ReportTable.h"

#include <algorithm>

#include "capture/EngineText.h"

TReportTable::TReportTable(std::vector<std::string> titles, const std::vector<size_t>& minimumWidths)
    : titles_(std::move(titles)) {
  for (size_t i = 0; i < titles_.size(); ++i)
    widths_.push_back(std::max(titles_[i].size(), i < minimumWidths.size() ? minimumWidths[i] : 0));
}

void TReportTable::Fit(size_t column, const std::string& cell) { widths_[column] = std::max(widths_[column], cell.size()); }

void TReportTable::FitCaption(size_t length) {
  // Example: widths 5 and 7 give a RowLength of 15 and an inner length of 13. A caption of 16
  // widens the last column by 3, to 10.
  const size_t inner = RowLength() - 2;
  if (length > inner) widths_.back() += length - inner;
}

size_t TReportTable::RowLength() const {
  // One "|" before each cell plus the closing one: widths.size() + 1 bars added to the widths.
  size_t length = widths_.size() + 1;
  for (size_t width : widths_) length += width;
  return length;
}

std::string TReportTable::TitleRow() const {
  std::string row = "|";
  for (size_t i = 0; i < titles_.size(); ++i) row += PadRight(titles_[i], widths_[i]) + "|";
  return row;
}

// cells must hold at least as many entries as there are columns.
void TReportTable::AppendRow(std::string& text, const std::vector<std::string>& cells) const {
  text += '|';
  for (size_t i = 0; i < widths_.size(); ++i) {
    text += PadRight(cells[i], widths_[i]);
    text += '|';
  }
  text += "\r\n";
}

void TReportTable::AppendSeparator(std::string& text) const { AppendFramed(text, std::string(RowLength() - 2, '-')); }
void TReportTable::AppendBlank(std::string& text) const { AppendFramed(text, std::string(RowLength() - 2, ' ')); }
void TReportTable::AppendCaption(std::string& text, const std::string& caption) const {
  AppendFramed(text, PadRight(caption, RowLength() - 2));
}

void TReportTable::AppendFramed(std::string& text, const std::string& inner) const {
  text += '|';
  text += inner;
  text += "|\r\n";
}

// Example: "Modules" gives "Modules:", CR LF, and eight dashes, so the line is exactly as long as
// the title with its colon.
std::string SectionTitle(const std::string& title) { return title + ":\r\n" + std::string(title.size() + 1, '-'); }

std::string SectionPlaceholder(const std::string& title) { return SectionTitle(title) + "\r\n\r\n"; }
