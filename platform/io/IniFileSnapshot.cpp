#include "io/IniFileSnapshot.h"

#include <algorithm>
#include <charconv>

namespace {

// The blanks the profile functions trim; Ctrl+Z ends old files.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Folded(std::string_view name) {
  std::string folded(name);
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return folded;
}

bool SameName(std::string_view a, std::string_view b) { return Folded(a) == Folded(b); }

TIniFileSnapshot::TEntry EntryOfLine(std::string_view line) {
  TIniFileSnapshot::TEntry entry;
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    entry.name = line;
    return entry;
  }
  entry.name = Trimmed(line.substr(0, equals));
  entry.value = Trimmed(line.substr(equals + 1));
  entry.hasValue = true;
  return entry;
}

}  // namespace

bool ParseIniInteger(const std::string& text, int32_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    uint32_t bits;
    const auto [end, error] = std::from_chars(first + 2, last, bits, 16);
    if (error != std::errc() || end != last) return false;
    value = static_cast<int32_t>(bits);
    return true;
  }
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last && first != last;
}

TIniFileSnapshot::TIniFileSnapshot(std::string_view text, std::string fileName) : fileName_(std::move(fileName)) {
  // Lines before the first header belong to a section without a name.
  sections_.push_back({});
  firstOfName_.emplace("", 0);
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trimmed(text.substr(start, end - start));
    start = text.find_first_not_of("\r\n", end);
    if (start == std::string_view::npos) start = text.size();
    if (line.empty()) continue;
    if (const size_t close = line.rfind(']'); line.front() == '[' && close != std::string_view::npos) {
      sections_.push_back({std::string(Trimmed(line.substr(1, close - 1))), {}});
      firstOfName_.try_emplace(Folded(sections_.back().name), sections_.size() - 1);
      continue;
    }
    sections_.back().entries.push_back(EntryOfLine(line));
  }
}

const TIniFileSnapshot::TSection* TIniFileSnapshot::Find(const std::string& section) const {
  const auto found = firstOfName_.find(Folded(Trimmed(section)));
  return found == firstOfName_.end() ? nullptr : &sections_[found->second];
}

std::vector<std::string> TIniFileSnapshot::Sections() const {
  std::vector<std::string> names;
  for (const TSection& section : sections_)
    if (!section.name.empty()) names.push_back(section.name);
  return names;
}

bool TIniFileSnapshot::SectionExists(const std::string& section) const { return Find(section) != nullptr; }

std::string TIniFileSnapshot::ReadString(const std::string& section, const std::string& ident,
                                         const std::string& defaultValue) const {
  const TSection* found = Find(section);
  const std::string_view key = Trimmed(ident);
  if (!found) return defaultValue;
  const auto entry = std::find_if(found->entries.begin(), found->entries.end(),
                                  [&](const TEntry& e) { return SameName(e.name, key); });
  if (entry == found->entries.end() || !entry->hasValue) return defaultValue;
  const std::string& value = entry->value;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

int32_t TIniFileSnapshot::ReadInteger(const std::string& section, const std::string& ident, int32_t defaultValue) const {
  int32_t value;
  return ParseIniInteger(ReadString(section, ident, ""), value) ? value : defaultValue;
}

bool TIniFileSnapshot::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

const std::vector<TIniFileSnapshot::TEntry>& TIniFileSnapshot::SectionEntries(const std::string& section) const {
  static const std::vector<TEntry> none;
  const TSection* found = Find(section);
  return found ? found->entries : none;
}

std::vector<std::string> TIniFileSnapshot::SectionLinesWith(
    const std::string& section, const std::vector<std::pair<std::string, std::string>>& values) const {
  std::vector<std::string> lines;
  std::vector<bool> placed(values.size(), false);
  for (const TEntry& entry : SectionEntries(section)) {
    if (!entry.hasValue) continue;
    const auto given = std::find_if(values.begin(), values.end(),
                                    [&](const auto& value) { return SameName(value.first, entry.name); });
    if (given == values.end()) {
      lines.push_back(entry.name + "=" + entry.value);
    } else if (!placed[given - values.begin()]) {
      lines.push_back(given->first + "=" + given->second);
      placed[given - values.begin()] = true;
    }
  }
  for (size_t i = 0; i < values.size(); ++i)
    if (!placed[i]) lines.push_back(values[i].first + "=" + values[i].second);
  return lines;
}
