/*
 * Wraps a text, or name=value lines, in a titled TLogItem and splices it into the shared report
 * texts right after the general part, which then grows to cover the new block.
 */
#include "reports/GeneralPartBlocks.h"

#include "io/StringList.h"
#include "options/TextHelpers.h"
#include "reports/LogItem.h"
#include "reports/ReportTexts.h"

namespace {

void InsertIntoGeneralPart(const TLogItem& block) {
  const std::string text = block.GetText() + "\r\n";
  const size_t position = std::min(GeneralSectionText.size() + 2, LastReportText.size());
  LastReportText.insert(position, text);
  SentReportText = LastReportText;
  // With G=100 and a 30-character block inserted at 102, the general part becomes 130 long and
  // ends just before the block's CR LF, so the next block is inserted at 132.
  GeneralSectionText = LastReportText.substr(0, GeneralSectionText.size() + text.size());
}

}  // namespace

void AddTextBlockToReport(int blockNumber, const std::string& title, const std::string& text) {
  if (text.empty()) return;
  TLogItem block(blockNumber);
  block.AddHeader(title);
  block.AddItem("", text, true);
  InsertIntoGeneralPart(block);
}

void AddDataBlockToReport(int blockNumber, const std::string& title, const TStringList& lines) {
  if (lines.Count() == 0) return;
  TLogItem block(blockNumber);
  block.AddHeader(title);
  for (int i = 0; i < lines.Count(); ++i) block.AddItem(Trim(lines.Names(i)), Trim(lines.ValueFromIndex(i)), true);
  InsertIntoGeneralPart(block);
}
