/*
 * Builds the modules and processes sections as fixed-width text tables. Each item of a capture
 * list becomes a row of strings, and TReportTable widens its columns to fit every cell.
 * TableSection then frames the rows with the localised title, dash lines and title row. Column
 * titles come from consecutive customised texts of the options.
 */
#include "reports/SystemListsSections.h"

#include <vector>

#include "capture/VeltrixModulesList.h"
#include "capture/VeltrixProcessesList.h"
#include "debuginfo/ModuleTexts.h"
#include "options/FileNameParts.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/ReportTable.h"
#include "rt/FormatDateTime.h"
#include "rt/NumberText.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

// Reads count consecutive customised texts starting at index first: the modules take 126 to 132,
// the processes 133 to 140.
std::vector<std::string> Titles(const TVeltrixModuleOptions& options, int first, int count) {
  std::vector<std::string> titles;
  for (int i = 0; i < count; ++i) titles.push_back(options.GetExpandedText(static_cast<TCustomizedTextIndex>(first + i)));
  return titles;
}

std::string TableSection(const std::string& title, TReportTable& table, const TRows& rows) {
  // All cells are fitted before any line is written, because the dash line and the title row
  // depend on the final column widths.
  for (const auto& row : rows) {
    for (size_t column = 0; column < row.size(); ++column) table.Fit(column, row[column]);
  }
  const std::string dashes = table.Dashes();
  std::string text = title + ":\r\n" + dashes + "\r\n" + table.TitleRow() + "\r\n" + dashes + "\r\n";
  // Reserves room for every row plus CR LF, the closing dashes and some slack, so the string does
  // not regrow while rows are appended.
  text.reserve(text.size() + (rows.size() + 1) * (table.RowLength() + 2) + 4);
  for (const auto& row : rows) table.AppendRow(text, row);
  return text + dashes + "\r\n\r\n";
}

std::string ModifiedText(TDateTime value) {
  try {
    return FormatDateTime("yyyy-mm-dd hh:nn:ss", value);
  } catch (...) {
    return {};  // a time stamp outside the calendar
  }
}

}  // namespace

std::string ModulesSectionText(const TVeltrixModulesList& modules, const TVeltrixModuleOptions& options) {
  TReportTable table(Titles(options, 126, 7), {8});
  // The handle is written in hex with as many digits as column 0 is wide.
  const int handleDigits = static_cast<int>(table.Width(0));
  TRows rows;
  for (int i = 0; i < modules.Count(); ++i) {
    const TVeltrixModuleInfo& module = *modules.Items(i);
    rows.push_back({IntToHex(module.Handle, handleDigits), ExtractFileName(module.FileName), module.Description,
                    module.Version, std::to_string(module.FileSize), ModifiedText(module.FileDateTime),
                    ModuleFolderText(module.FileName)});
  }
  return TableSection(options.GetExpandedText(10), table, rows);
}

std::string ProcessesSectionText(const TVeltrixProcessesList& processes, const TVeltrixModuleOptions& options) {
  TReportTable table(Titles(options, 133, 8));
  TRows rows;
  for (int i = 0; i < processes.Count(); ++i) {
    const TVeltrixProcessInfo& process = *processes.Items(i);
    rows.push_back({std::to_string(process.ProcessID), ExtractFileName(process.FileName), process.Description,
                    process.Version, std::to_string(process.WorkingSetSize), PriorityClassName(process.PriorityClass),
                    process.ThreadCount == 0 ? "??" : std::to_string(process.ThreadCount),
                    ModuleFolderText(process.FileName)});
  }
  return TableSection(options.GetExpandedText(12), table, rows);
}
