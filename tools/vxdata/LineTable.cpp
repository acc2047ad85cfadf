#include "LineTable.h"

#include <sstream>

namespace {

struct TParsedLine {
  std::string FileName;
  std::string Line;  // "-" ends a sequence
  uint32_t Address = 0;
};

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ParseRow(const std::string& text, TParsedLine& row) {
  std::istringstream fields(text);
  std::string address;
  if (!(fields >> row.FileName >> row.Line >> address) || address.rfind("0x", 0) != 0) return false;
  row.Address = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
  row.FileName = BaseName(row.FileName);
  return row.Line == "-" || row.Line.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::vector<TLineSequence> ReadLineSequences(std::istream& decodedLines) {
  std::vector<TLineSequence> sequences;
  TLineSequence current;
  std::string text;
  std::string previous;
  while (std::getline(decodedLines, text)) {
    // A compilation unit's table opens with its file name ("name:" or "CU: name:") and
    // the column titles.
    if (text.rfind("File name", 0) == 0 && !previous.empty() && previous.back() == ':') {
      std::string name = previous.substr(0, previous.size() - 1);
      if (name.rfind("CU: ", 0) == 0) name.erase(0, 4);
      current.UnitFile = BaseName(name);
    }
    previous = text;
    TParsedLine row;
    if (!ParseRow(text, row)) continue;
    if (row.Line == "-") {
      current.End = row.Address;
      if (!current.Rows.empty() && current.End > current.Rows.front().Address) sequences.push_back(current);
      current.Rows.clear();
      continue;
    }
    const int32_t line = std::stoi(row.Line);
    if (!current.Rows.empty() && current.Rows.back().Address == row.Address) {
      current.Rows.back() = {row.Address, line, row.FileName};
    } else if (current.Rows.empty() || current.Rows.back().Address < row.Address) {
      current.Rows.push_back({row.Address, line, row.FileName});
    }
  }
  return sequences;
}
