/*
 * Splices a rendered block into the shared report texts.
 */
#include "reports/UserTextBlocks.h"

#include <algorithm>

#include "reports/LogItem.h"
#include "reports/ReportTexts.h"

void InsertReportBlock(int blockNumber, const std::string& title, const TLabelledLines& lines) {
  if (lines.empty()) return;
  TLogItem block(blockNumber);
  block.AddHeader(title);
  for (const auto& [label, value] : lines) block.AddItem(label, value, true);
  const std::string text = block.GetText() + "\r\n";
  // Clamped to the report's length. A 100-character general part puts a 50-character block at 102,
  // and the new 150-character general part sends the next block to 152.
  const size_t position = std::min(GeneralSectionText.size() + 2, LastReportText.size());
  LastReportText.insert(position, text);
  SentReportText = LastReportText;
  GeneralSectionText = LastReportText.substr(0, GeneralSectionText.size() + text.size());
}
