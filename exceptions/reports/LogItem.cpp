#include "reports/LogItem.h"

#include <algorithm>
#include <vector>

#include "io/StringList.h"
#include "options/TextHelpers.h"

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  TStringList list;
  list.SetText(text);
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

// A header line's first ":" is its last or second-to-last character.
bool IsHeaderLine(const std::string& line) {
  const size_t colon = line.find(':');
  return colon != std::string::npos && colon + 2 >= line.size();
}

// Aligns the item lines [first, end) of a block whose header line is at first - 2.
void FormatBlock(std::vector<std::string>& lines, size_t header, size_t end) {
  size_t colonColumn = 0, longest = lines[header].size();
  for (size_t i = header + 2; i < end; ++i) {
    const size_t colon = lines[i].find(": ");
    if (colon != std::string::npos) colonColumn = std::max(colonColumn, colon);
  }
  for (size_t i = header + 2; i < end; ++i) {
    std::string& line = lines[i];
    const size_t colon = line.find(": ");
    if (colon == std::string::npos)
      line.insert(0, colonColumn + 1, ' ');
    else
      line.insert(colon, colonColumn - colon, ' ');
    longest = std::max(longest, line.size());
  }
  lines[header + 1] = std::string(longest, '-');
}

}  // namespace

std::string EscapeLogValueLines(const std::string& value) {
  std::string joined;
  const std::vector<std::string> lines = SplitLines(ReplaceAll(value, ": ", ":_"));
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += "\r\n";
    joined += i > 0 && Trim(lines[i]).empty() ? "." : lines[i];
  }
  return joined;
}

void TLogItem::AddHeader(const std::string& title) {
  ++header_;
  item_ = 0;
  if (!text_.empty()) text_ += "\r\n\r\n";
  text_ += title + ":\r\n-";
}

void TLogItem::AddItem(const std::string& label, const std::string& value, bool shown) {
  ++item_;
  if (!shown) return;
  std::string written = value;
  // A bare CR or LF breaks the line as CR LF does: left as it is, the log's reader would
  // take it for a line of its own (or, four of them, for the end of the report).
  if (value.find_first_of("\r\n") != std::string::npos) written = ReplaceAll(EscapeLogValueLines(value), "\r\n", "\r\n ");
  text_ += "\r\n  " + std::to_string(header_) + "." + std::to_string(item_) + " " + label + ": " + written;
}

std::string TLogItem::GetText() const {
  std::vector<std::string> lines = SplitLines(text_);
  lines.emplace_back();
  std::vector<std::string> kept;
  for (size_t i = 0; i < lines.size();) {
    if (!IsHeaderLine(lines[i]) || i + 1 >= lines.size()) {
      kept.push_back(lines[i++]);
      continue;
    }
    size_t end = i + 2;
    while (end < lines.size() && !lines[end].empty()) ++end;
    if (end > i + 2) {
      FormatBlock(lines, i, end);
      kept.insert(kept.end(), lines.begin() + i, lines.begin() + end);
      i = end;
    } else {
      i = std::min(end + 1, lines.size());  // the block and the empty line after it
    }
  }
  if (!kept.empty() && kept.back().empty()) kept.pop_back();
  std::string text;
  for (const std::string& line : kept) text += line + "\r\n";
  return text;
}
