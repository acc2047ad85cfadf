/*
 * Implements TStringList as a vector of strings. The case flag picks the comparison, and that
 * comparison drives searching, sorting, duplicate handling and name lookup. A sorted list keeps
 * its order because Add inserts at the position Find gives, and SetText, SetValue and
 * SetCaseSensitive go through Add or Sort. Text and SetText convert to and from CR LF text, which
 * the stream and file methods move.
 */
#include "io/StringList.h"

#include <algorithm>

#include "io/FileStream.h"
#include "rt/StandardErrors.h"

namespace {

constexpr char kNameValueSeparator = '=';

// Folds only ASCII a to z; every other byte, including those above 127, compares by its raw value.
unsigned char UpperAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

int CompareIgnoringCase(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const unsigned char x = UpperAscii(a[i]), y = UpperAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter sorts first: "ab" before "abc".
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

std::string_view NameOf(std::string_view line) {
  const size_t separator = line.find(kNameValueSeparator);
  // Text before the first '='; a line without '=' gives an empty name.
  return separator == std::string_view::npos ? std::string_view() : line.substr(0, separator);
}

}  // namespace

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? a.compare(b) : CompareIgnoringCase(a, b);
}

void TStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TStringList::CheckUnsorted() const {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
}

const std::string& TStringList::Strings(int index) const {
  CheckIndex(index, Count());
  return items_[index];
}

void TStringList::SetString(int index, std::string text) {
  CheckUnsorted();
  CheckIndex(index, Count());
  items_[index] = std::move(text);
}

int TStringList::Add(std::string text) {
  if (!sorted_) {
    items_.push_back(std::move(text));
    return Count() - 1;
  }
  int index;
  // Find leaves index at the first equal text; with dupAccept the loop below moves past every
  // equal text, so the new one goes after them and equals keep their order of addition.
  if (Find(text, index)) {
    if (duplicates_ == TDuplicates::dupIgnore) return index;
    if (duplicates_ == TDuplicates::dupError) throw EStringListError("String list does not allow duplicates");
    while (index < Count() && CompareStrings(items_[index], text) == 0) ++index;
  }
  items_.insert(items_.begin() + index, std::move(text));
  return index;
}

void TStringList::Insert(int index, std::string text) {
  CheckUnsorted();
  CheckIndex(index, Count() + 1);
  items_.insert(items_.begin() + index, std::move(text));
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  items_.erase(items_.begin() + index);
}

int TStringList::IndexOf(std::string_view text) const {
  if (sorted_) {
    int index;
    return Find(text, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(items_[i], text) == 0) return i;
  return -1;
}

void TStringList::SetSorted(bool sorted) {
  if (sorted && !sorted_) {
    // The items are reordered before sorted_ becomes true, so Find and Add never work on an
    // unordered list marked sorted.
    sorted_ = false;
    Sort();
  }
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  caseSensitive_ = caseSensitive;
  // The order depends on the comparison, so a sorted list is sorted again whenever case
  // sensitivity changes.
  if (sorted_) Sort();
}

bool TStringList::Find(std::string_view text, int& index) const {
  // lower_bound gives the first item not less than text, which is both the first equal item and
  // the insertion point.
  const auto first = std::lower_bound(items_.begin(), items_.end(), text, [this](const std::string& item, std::string_view t) {
    return CompareStrings(item, t) < 0;
  });
  index = static_cast<int>(first - items_.begin());
  return first != items_.end() && CompareStrings(*first, text) == 0;
}

void TStringList::Sort() {
  // stable_sort keeps equal texts, such as "a" and "A" when case is ignored, in their current
  // order.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const std::string& a, const std::string& b) { return CompareStrings(a, b) < 0; });
}

void TStringList::CustomSort(const CompareFunction& compare) {
  CheckUnsorted();
  std::stable_sort(items_.begin(), items_.end(),
                   [&compare](const std::string& a, const std::string& b) { return compare(a, b) < 0; });
}

std::string TStringList::Text() const {
  std::string text;
  for (const std::string& item : items_) text.append(item).append("\r\n");
  return text;
}

void TStringList::SetText(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // A CR directly followed by LF counts as one break: "a\r\nb\n" gives "a" and "b", while
    // "a\r\rb" gives "a", "" and "b".
    if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  if (!sorted_) {
    items_ = std::move(lines);
    return;
  }
  items_.clear();
  for (std::string& line : lines) Add(std::move(line));
}

std::string TStringList::Names(int index) const { return std::string(NameOf(Strings(index))); }

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& line = Strings(index);
  const size_t separator = line.find(kNameValueSeparator);
  // Everything after the first '=' is the value: "a=b=c" has name "a" and value "b=c".
  return separator == std::string::npos ? std::string() : line.substr(separator + 1);
}

int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    // Lines without '=' are skipped, so a plain line "key" never matches name "key".
    const size_t separator = items_[i].find(kNameValueSeparator);
    if (separator != std::string::npos && CompareStrings(std::string_view(items_[i]).substr(0, separator), name) == 0)
      return i;
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  const int index = IndexOfName(name);
  return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
  const int index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  std::string line = std::string(name) + kNameValueSeparator + std::string(value);
  if (index < 0)
    Add(std::move(line));
  else if (sorted_) {
    // In a sorted list the new line is added again rather than replaced in place, so it lands at
    // its ordered position.
    Delete(index);
    Add(std::move(line));
  } else
    items_[index] = std::move(line);
}

void TStringList::LoadFromStream(TStream& stream) {
  // Reads only from the current position to the end; the length is clamped at 0 when the position
  // lies past the end.
  std::string text(static_cast<size_t>(std::max<int64_t>(0, stream.Size() - stream.Position())), '\0');
  stream.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
  SetText(text);
}

void TStringList::SaveToStream(TStream& stream) const { stream.WriteText(Text()); }

void TStringList::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TStringList::SaveToFile(const std::string& fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}
