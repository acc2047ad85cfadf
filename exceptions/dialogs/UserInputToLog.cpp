/*
 * Turns text the user typed into titled report blocks through DialogReport().AddReportBlock. Both
 * functions add nothing when there is nothing to add or no block callback is set.
 */
#include "dialogs/UserInputToLog.h"

#include "dialogs/DialogWindow.h"
#include "rt/RemadeAfterExit.h"

std::string UserStepsText;
const TRemadeAfterExit userStepsTextRemade(UserStepsText);

void AddTextToLog(int blockNumber, const std::string& title, const std::string& text) {
  if (text.empty() || !DialogReport().AddReportBlock) return;
  DialogReport().AddReportBlock(blockNumber, title, {{"", text}});
}

void AddUserDataToLog(int blockNumber, const std::string& title, const std::vector<std::string>& lines) {
  if (lines.empty() || !DialogReport().AddReportBlock) return;
  TLabelledLines items;
  for (const std::string& line : lines) {
    // Only the first '=' splits the line: "a=b=c" gives name "a" and value "b=c". A line without
    // '=' becomes a name with an empty value.
    const auto equals = line.find('=');
    const std::string name = equals == std::string::npos ? line : line.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
    items.emplace_back(TrimmedText(name), TrimmedText(value));
  }
  DialogReport().AddReportBlock(blockNumber, title, items);
}
