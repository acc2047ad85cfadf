/*
 * Builds the call-stack section of a report as a text table of six columns titled by customized
 * texts 92 to 97, under the section title text 8. ShownEntries filters the stack's entries by the
 * kinds the module options allow and computes each entry's cells and, where a new block starts,
 * its thread caption. Column and caption widths are then fitted to all of them before any text is
 * written, because the dash lines and title row depend on the final widths. Rows follow in stack
 * order with a caption block before each new block, and step.Enter is called with a TCallStackStep
 * number as each stage begins.
 */
#include "reports/CallStackSection.h"

#include <vector>

#include "capture/VeltrixModulesList.h"
#include "capture/VeltrixStackList.h"
#include "debuginfo/ModuleOptionFlagSet.h"
#include "options/FileNameParts.h"
#include "reports/ReportTable.h"
#include "reports/ThreadCaption.h"
#include "rt/NumberText.h"

namespace {

using TRow = std::vector<std::string>;

// The table's step numbers, in the order they are entered.
enum TCallStackStep : int {
  // The numbers run on consecutively from 7027; the static_assert below pins the last one, so
  // adding or removing a step stops the build instead of silently shifting the numbers.
  kStepColumnTitles = 7027,
  kStepEntryFilter,
  kStepCellTexts,
  kStepCaptionText,
  kStepCellWidths,
  kStepCaptionWidths,
  kStepTableHead,
  kStepRowBuffer,
  kStepSeparatorBeforeCaption,
  kStepCaptionRow,
  kStepSeparatorUnderCaption,
  kStepEntryRow,
  kStepClosingDashes,
  kStepTableDone,
};
static_assert(kStepTableDone == 7040);

// One cell per column: the address as 8 hex digits, the module's file name (only when the kind is
// not Nothing and module information exists), unit, class, procedure and "line[offset]", such as
// "42[3]"; a LineNumber of 0 leaves the last cell empty.
TRow EntryCells(const TVeltrixStackEntry& entry) {
  const bool hasModule = entry.EntryKind != TStackEntryKind::Nothing && entry.ModuleInfo;
  return {IntToHex(entry.Address, 8),
          hasModule ? ExtractFileName(entry.ModuleInfo->FileName) : std::string(),
          entry.UnitName,
          entry.ClassName,
          entry.ProcedureName,
          entry.LineNumber == 0 ? std::string()
                                : std::to_string(entry.LineNumber) + "[" + std::to_string(entry.LineOffset) + "]"};
}

struct TShownEntry {
  const TVeltrixStackEntry* Entry;
  TRow Cells;
  std::string Caption;  // empty: no caption block before the entry
};

// `previous` is the last shown entry, so hidden entries never start a block. A caption starts at
// the first shown entry, at a change of thread ID or running-thread flag, and at every entry with
// ErrorLineFlag. The result points into `stack`, which must outlive it.
std::vector<TShownEntry> ShownEntries(const TVeltrixStackList& stack, const TVeltrixModuleOptions& options,
                                      TThreadInfoSource& threads, const TReportStep& step) {
  std::vector<TShownEntry> shown;
  const uint8_t kinds = ModuleOptionFlagSet(options);
  const TVeltrixStackEntry* previous = nullptr;
  for (int i = 0; i < stack.Count(); ++i) {
    const TVeltrixStackEntry& entry = *stack.Items(i);
    step.Enter(kStepEntryFilter);
    if (!ShowsEntryKind(kinds, static_cast<unsigned>(entry.EntryKind))) continue;
    step.Enter(kStepCellTexts);
    TRow cells = EntryCells(entry);
    const bool newCaption = !previous || previous->ThreadID != entry.ThreadID ||
                            previous->RunningThreadFlag != entry.RunningThreadFlag || entry.ErrorLineFlag;
    std::string caption;
    if (newCaption) {
      step.Enter(kStepCaptionText);
      caption = ThreadCaptionText(entry, true, options, threads.ThreadInfo(entry.ThreadID));
    }
    shown.push_back({&entry, std::move(cells), std::move(caption)});
    previous = &entry;
  }
  return shown;
}

// The first caption follows the table head directly; every later one is preceded by a separator,
// and by a blank row too when its entry is flagged as the running thread.
void AppendCaptionBlock(std::string& text, const TReportTable& table, const TShownEntry& shown, bool first,
                        const TReportStep& step) {
  if (!first) {
    step.Enter(kStepSeparatorBeforeCaption);
    table.AppendSeparator(text);
    if (shown.Entry->RunningThreadFlag) table.AppendBlank(text);
  }
  step.Enter(kStepCaptionRow);
  table.AppendCaption(text, shown.Caption);
  step.Enter(kStepSeparatorUnderCaption);
  table.AppendSeparator(text);
}

}  // namespace

// A null stack gives a table with its head and closing dashes but no rows.
std::string CallStackSectionText(const TVeltrixStackList* stack, const TVeltrixModuleOptions& options,
                                 TThreadInfoSource& threads, const TReportStep& step) {
  step.Enter(kStepColumnTitles);
  TReportTable table({options.GetExpandedText(92), options.GetExpandedText(93), options.GetExpandedText(94),
                      options.GetExpandedText(95), options.GetExpandedText(96), options.GetExpandedText(97)},
                     {8});
  const std::vector<TShownEntry> shown =
      stack ? ShownEntries(*stack, options, threads, step) : std::vector<TShownEntry>();
  step.Enter(kStepCellWidths);
  for (const TShownEntry& entry : shown) {
    for (size_t column = 0; column < entry.Cells.size(); ++column) table.Fit(column, entry.Cells[column]);
  }
  step.Enter(kStepCaptionWidths);
  for (const TShownEntry& entry : shown) table.FitCaption(entry.Caption.size());

  step.Enter(kStepTableHead);
  const std::string dashes = table.Dashes();
  std::string text = options.GetExpandedText(8) + ":\r\n" + dashes + "\r\n" + table.TitleRow() + "\r\n" + dashes + "\r\n";
  step.Enter(kStepRowBuffer);
  // An estimate only, to avoid regrowth: three lines per entry plus four, each RowLength wide plus
  // CR LF.
  text.reserve(text.size() + (shown.size() * 3 + 4) * (table.RowLength() + 2));
  for (size_t i = 0; i < shown.size(); ++i) {
    if (!shown[i].Caption.empty()) AppendCaptionBlock(text, table, shown[i], i == 0, step);
    step.Enter(kStepEntryRow);
    table.AppendRow(text, shown[i].Cells);
  }
  step.Enter(kStepClosingDashes);
  // Closing dash line and an empty line after the table.
  text += dashes + "\r\n\r\n";
  step.Enter(kStepTableDone);
  return text;
}
