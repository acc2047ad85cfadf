#pragma once
#include <string>
#include <vector>

// A plain-text table of the report: cells between "|" characters, each column as wide as
// its widest text, rows ended by CR LF.
class TReportTable {
 public:
  // Each column as wide as its title, at least `minimumWidths[i]` (missing entries: 0).
  explicit TReportTable(std::vector<std::string> titles, const std::vector<size_t>& minimumWidths = {});

  // Widens a column to fit a cell; call for every cell before writing rows.
  void Fit(size_t column, const std::string& cell);
  size_t Width(size_t column) const { return widths_[column]; }
  // Widens the last column until a caption of that length fits inside the frame.
  void FitCaption(size_t length);

  // Length of a row without its line break: the widths and one "|" around each cell.
  size_t RowLength() const;
  std::string Dashes() const { return std::string(RowLength(), '-'); }
  // "|title|title|...|" with the titles padded; no line break.
  std::string TitleRow() const;

  void AppendRow(std::string& text, const std::vector<std::string>& cells) const;
  void AppendSeparator(std::string& text) const;
  void AppendBlank(std::string& text) const;
  void AppendCaption(std::string& text, const std::string& caption) const;

 private:
  void AppendFramed(std::string& text, const std::string& inner) const;

  std::vector<std::string> titles_;
  std::vector<size_t> widths_;
};

// title + ":" CR LF + a dash line one longer than the title: the first lines of a section.
std::string SectionTitle(const std::string& title);
// A switched-off section: its title lines and an empty line.
std::string SectionPlaceholder(const std::string& title);
