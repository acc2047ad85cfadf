/*
 * Parses binutils text output into address-ordered line data. ReadLineSequences reads the decoded
 * line table, ReadOutermostPlaces reads addr2line frames as one place per address, and
 * MoveInlinedRowsToTheirUnit rewrites sequence rows from those places. Every file name is cut to
 * its base name, so rows, unit files and places compare by name alone.
 */
#include "LineTable.h"

#include <algorithm>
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

// Needs three whitespace-separated fields: the third must start with "0x" and the second must be
// "-" or all digits. Column titles and other text fail here, and the caller skips them.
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
      // The unit name is the line before the column titles, minus its colon; it stays in force for
      // each following sequence until the next title line.
      std::string name = previous.substr(0, previous.size() - 1);
      if (name.rfind("CU: ", 0) == 0) name.erase(0, 4);
      current.UnitFile = BaseName(name);
    }
    previous = text;
    TParsedLine row;
    if (!ParseRow(text, row)) continue;
    if (row.Line == "-") {
      current.End = row.Address;
      // Sequences without rows, or ending at or below their first row, are dropped; UnitFile
      // survives the clear.
      if (!current.Rows.empty() && current.End > current.Rows.front().Address) sequences.push_back(current);
      current.Rows.clear();
      continue;
    }
    const int32_t line = std::stoi(row.Line);
    // A row at the same address replaces the last row and a row at a lower address is ignored, so
    // Rows stay strictly ascending.
    if (!current.Rows.empty() && current.Rows.back().Address == row.Address) {
      current.Rows.back() = {row.Address, line, row.FileName};
    } else if (current.Rows.empty() || current.Rows.back().Address < row.Address) {
      current.Rows.push_back({row.Address, line, row.FileName});
    }
  }
  return sequences;
}

std::vector<TOutermostPlace> ReadOutermostPlaces(std::istream& addr2lineOutput) {
  std::vector<TOutermostPlace> places;
  std::string text;
  while (std::getline(addr2lineOutput, text)) {
    if (text.rfind("0x", 0) == 0) {
      // Each address line opens a place; the frame lines after it overwrite it, so the last
      // (outermost) frame stays.
      places.push_back({static_cast<uint32_t>(std::stoul(text, nullptr, 16)), "", 0});
      continue;
    }
    // "path:line" or "path:line (discriminator n)"; "??:0" or "path:?" when unknown.
    const size_t colon = text.rfind(':', text.find(" ("));
    // For "a/b.cpp:12 (discriminator 3)" the colon is sought before " (", giving line "12" and
    // file "b.cpp"; frame lines before any address are ignored.
    if (places.empty() || colon == std::string::npos) continue;
    const std::string line = text.substr(colon + 1, text.find(' ', colon) - colon - 1);
    const bool known = !line.empty() && line.find_first_not_of("0123456789") == std::string::npos;
    places.back().FileName = known ? BaseName(text.substr(0, colon)) : "";
    places.back().Line = known ? std::stoi(line) : 0;
  }
  return places;
}

std::vector<uint32_t> RowAddresses(const std::vector<TLineSequence>& sequences, uint32_t from) {
  std::vector<uint32_t> addresses;
  for (const TLineSequence& sequence : sequences)
    if (!sequence.Rows.empty() && sequence.Rows.front().Address >= from)
      for (const TLineRow& row : sequence.Rows) addresses.push_back(row.Address);
  std::sort(addresses.begin(), addresses.end());
  addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
  return addresses;
}

void MoveInlinedRowsToTheirUnit(std::vector<TLineSequence>& sequences, const std::vector<TOutermostPlace>& places) {
  std::vector<TOutermostPlace> sorted = places;
  std::sort(sorted.begin(), sorted.end(),
            [](const TOutermostPlace& a, const TOutermostPlace& b) { return a.Address < b.Address; });
  for (TLineSequence& sequence : sequences) {
    for (TLineRow& row : sequence.Rows) {
      auto place = std::lower_bound(sorted.begin(), sorted.end(), row.Address,
                                    [](const TOutermostPlace& p, uint32_t a) { return p.Address < a; });
      // A row is rewritten only on an exact address match whose place is in the unit's own file
      // with a known line; otherwise the inlined row stays.
      if (place != sorted.end() && place->Address == row.Address && place->FileName == sequence.UnitFile &&
          place->Line > 0)
        row = {row.Address, place->Line, sequence.UnitFile};
    }
  }
}
