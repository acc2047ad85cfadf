#pragma once
#include <string>

// The numbered header.item blocks of a report's general part. Items are counted also
// when they are hidden, so that a shown item keeps its number whatever else is hidden;
// the log file's field operations find items by these numbers.
class TLogItem {
 public:
  explicit TLogItem(int firstHeaderNumber) : header_(firstHeaderNumber) {}

  void AddHeader(const std::string& title);
  // A value with line breaks is kept on lines of its own below the first: ": " becomes
  // ":_", an empty line becomes "." so that no line of a value is empty.
  void AddItem(const std::string& label, const std::string& value, bool shown);

  // The blocks with aligned colons and dash lines as long as their longest line; blocks
  // without a shown item are left out. Every line ends with CR LF.
  std::string GetText() const;

 private:
  std::string text_;
  int header_;
  int item_ = 0;
};

// A multi-line value in the escaped form it has in a report (see AddItem), without the
// indentation of its continuation lines.
std::string EscapeLogValueLines(const std::string& value);
