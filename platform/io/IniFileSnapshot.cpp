/*
 * Holds an INI file's text in memory and serves reads and edits that leave the rest of the file as
 * it was. The constructor splits the text into lines, each keeping its own ending, and groups them
 * into sections. It also turns every non-blank, non-header line into a name and value entry tied
 * to its line. Section names map, ignoring ASCII case, to the first section of that name. Names
 * and values pass through the optional TIniTextForm conversions, and Text joins the lines again.
 */
#include "io/IniFileSnapshot.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

// The blanks the profile functions trim; Ctrl+Z ends old files.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Folds only ASCII letters, so other bytes, including those of multibyte characters, must match
// exactly.
std::string Folded(std::string_view name) {
  std::string folded(name);
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return folded;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && Folded(a) == Folded(b);
}

// A trimmed line that is "[" ... "]" with anything after the last "]".
bool IsHeader(std::string_view trimmed) {
  // "[abc" without a closing bracket is not a header, while "[a] ; note" is the section "a".
  return !trimmed.empty() && trimmed.front() == '[' && trimmed.rfind(']') != std::string_view::npos;
}

std::string_view HeaderName(std::string_view trimmed) { return Trimmed(trimmed.substr(1, trimmed.rfind(']') - 1)); }

TIniFileSnapshot::TEntry EntryOfLine(std::string_view line) {
  TIniFileSnapshot::TEntry entry;
  const size_t equals = line.find('=');
  // A line without "=" keeps its whole text as the name with hasValue false, so reading it gives
  // the default.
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
  // Hexadecimal needs at least one digit after the prefix and is read as 32 unsigned bits, so
  // "0xFFFFFFFF" gives -1. "0x" alone falls to the decimal path and fails there.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    uint32_t bits;
    const auto [end, error] = std::from_chars(first + 2, last, bits, 16);
    if (error != std::errc() || end != last) return false;
    value = static_cast<int32_t>(bits);
    return true;
  }
  // from_chars accepts a leading "-" but not "+", so one plus is skipped by hand. Overflow, any
  // trailing character or an empty string fails.
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last && first != last;
}

TIniFileSnapshot::TIniFileSnapshot(std::string_view text, std::string fileName, TIniTextForm form)
    : fileName_(std::move(fileName)), form_(form) {
  // Lines before the first header belong to a section without a name.
  sections_.push_back({});
  bool endSeen = false;
  for (size_t start = 0; start < text.size();) {
    TLine line;
    // A line ends at the first CR or LF, and CR followed by LF counts as one ending: "a\r\r\nb"
    // gives "a" ending Cr, "" ending CrLf, then "b".
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    line.text = text.substr(start, end - start);
    start = end;
    if (start < text.size()) {
      const bool crLf = text[start] == '\r' && start + 1 < text.size() && text[start + 1] == '\n';
      line.end = crLf ? CrLf : text[start] == '\r' ? Cr : Lf;
      start += crLf ? 2 : 1;
      // The first ending met becomes newLine_, which every line added later uses.
      if (!endSeen) newLine_ = line.end;
      endSeen = true;
    }
    AddLine(std::move(line));
  }
  IndexSections();
}

void TIniFileSnapshot::AddLine(TLine line) {
  const std::string_view trimmed = Trimmed(line.text);
  if (IsHeader(trimmed)) {
    sections_.push_back({std::string(HeaderName(trimmed)), {}, {}, {}});
    sections_.back().lines.push_back(std::move(line));
    return;
  }
  TSection& section = sections_.back();
  if (!trimmed.empty()) {
    section.entries.push_back(EntryOfLine(trimmed));
    // entryLines[i] holds the index in lines of entries[i], so an edit can rewrite the right line.
    section.entryLines.push_back(section.lines.size());
  }
  section.lines.push_back(std::move(line));
}

void TIniFileSnapshot::IndexSections() {
  firstOfName_.clear();
  // try_emplace keeps the first index for a folded name, so a repeated section stays hidden behind
  // the first.
  for (size_t i = 0; i < sections_.size(); ++i) firstOfName_.try_emplace(Folded(sections_[i].name), i);
}

std::string TIniFileSnapshot::InText(std::string_view ansi) const {
  return form_.fromAnsi ? form_.fromAnsi(ansi) : std::string(ansi);
}

std::string TIniFileSnapshot::InAnsi(std::string_view text) const {
  return form_.toAnsi ? form_.toAnsi(text) : std::string(text);
}

const TIniFileSnapshot::TSection* TIniFileSnapshot::Find(std::string_view section) const {
  // The argument is converted, trimmed and folded the same way stored names are indexed; an empty
  // name finds the leading unnamed section.
  const auto found = firstOfName_.find(Folded(Trimmed(InText(section))));
  return found == firstOfName_.end() ? nullptr : &sections_[found->second];
}

TIniFileSnapshot::TSection* TIniFileSnapshot::Find(std::string_view section) {
  return const_cast<TSection*>(std::as_const(*this).Find(section));
}

std::vector<std::string> TIniFileSnapshot::Sections() const {
  std::vector<std::string> names;
  for (const TSection& section : sections_)
    if (!section.name.empty()) names.push_back(InAnsi(section.name));
  return names;
}

bool TIniFileSnapshot::SectionExists(const std::string& section) const { return Find(section) != nullptr; }

std::string TIniFileSnapshot::ReadString(const std::string& section, const std::string& ident,
                                         const std::string& defaultValue) const {
  const TSection* found = Find(section);
  if (!found) return defaultValue;
  const std::string key(Trimmed(InText(ident)));
  const auto entry = std::find_if(found->entries.begin(), found->entries.end(),
                                  [&](const TEntry& e) { return SameName(e.name, key); });
  if (entry == found->entries.end() || !entry->hasValue) return defaultValue;
  const std::string& value = entry->value;
  // A value inside one matching pair of quotes loses them: 'abc' gives abc, while a lone quote is
  // kept.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return InAnsi(std::string_view(value).substr(1, value.size() - 2));
  return InAnsi(value);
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

void TIniFileSnapshot::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  TSection* found = Find(section);
  // A missing section is appended at the end of the file under the trimmed name.
  TSection& target = found ? *found : AddSection(std::string(Trimmed(InText(section))));
  const std::string key(Trimmed(InText(ident))), text = InText(value);
  for (size_t i = 0; i < target.entries.size(); ++i) {
    TEntry& entry = target.entries[i];
    if (!SameName(entry.name, key)) continue;
    if (entry.hasValue && entry.value == Trimmed(text)) return;
    TLine& line = target.lines[target.entryLines[i]];
    // Rewriting keeps the stored spelling of the name but drops the old spacing around "=".
    line.text = entry.name + "=" + text;
    entry = EntryOfLine(Trimmed(line.text));
    return;
  }
  AppendEntry(target, key + "=" + text);
}

TIniFileSnapshot::TSection& TIniFileSnapshot::AddSection(const std::string& name) {
  // The file's last line gets an end, so that the header starts a line of its own.
  for (auto section = sections_.rbegin(); section != sections_.rend(); ++section)
    if (!section->lines.empty()) {
      if (section->lines.back().end == NoEnd) section->lines.back().end = newLine_;
      break;
    }
  sections_.push_back({name, {{"[" + name + "]", newLine_}}, {}, {}});
  firstOfName_.try_emplace(Folded(name), sections_.size() - 1);
  return sections_.back();
}

void TIniFileSnapshot::AppendEntry(TSection& section, std::string text) {
  const bool headed = &section != &sections_.front();
  // A new entry goes right after the last entry; if there is none, it goes after the header, or at
  // the top of the leading section. Blank lines that trail the section stay after it: with lines
  // header, "a=1", "" and an entry at 1, the new line goes in at 2.
  const size_t at = section.entryLines.empty() ? (headed ? 1 : 0) : section.entryLines.back() + 1;
  // The line before the insertion point must end in a break, or the new line would join it.
  if (at > 0 && section.lines[at - 1].end == NoEnd) section.lines[at - 1].end = newLine_;
  section.entries.push_back(EntryOfLine(Trimmed(text)));
  section.entryLines.push_back(at);
  section.lines.insert(section.lines.begin() + static_cast<std::ptrdiff_t>(at), TLine{std::move(text), newLine_});
}

void TIniFileSnapshot::EraseSection(const std::string& section) {
  const TSection* found = Find(section);
  // The lines before the first header have no header to erase them by.
  if (!found || found == &sections_.front()) return;
  // Only the first section of that name is removed; the index is rebuilt because later sections
  // shift down by one.
  sections_.erase(sections_.begin() + (found - sections_.data()));
  IndexSections();
}

std::string TIniFileSnapshot::Text() const {
  // line.end indexes this table, so its values run NoEnd, Lf, Cr, CrLf in that order.
  static const char* const ends[] = {"", "\n", "\r", "\r\n"};
  std::string text;
  for (const TSection& section : sections_)
    for (const TLine& line : section.lines) text.append(line.text).append(ends[line.end]);
  return text;
}
