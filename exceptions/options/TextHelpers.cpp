/*
 * Provides small string routines: trimming, 1-based search, replacement bounded by a NUL, and
 * splitting into a string list.
 */
#include "options/TextHelpers.h"

#include "io/StringList.h"

std::string Trim(std::string_view text) {
  // Characters compare as unsigned, so bytes above 127 are kept and only bytes up to the space are
  // trimmed.
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return std::string(text.substr(first, last - first));
}

int PosFrom(std::string_view pattern, std::string_view text, int start) {
  // For example, PosFrom("b", "abcb", 3) searches from index 2 and returns 4.
  if (pattern.empty() || start < 1 || static_cast<size_t>(start) > text.size()) return 0;
  const size_t found = text.find(pattern, static_cast<size_t>(start - 1));
  return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement) {
  const size_t end = text.find('\0');
  const std::string_view scanned = text.substr(0, end);
  std::string result;
  size_t position = 0;
  if (!pattern.empty()) {
    // Matches never overlap: "aaa" with pattern "aa" and replacement "x" gives "xa".
    for (size_t found; (found = scanned.find(pattern, position)) != std::string_view::npos;
         position = found + pattern.size()) {
      result.append(scanned, position, found - position);
      result.append(replacement);
    }
  }
  // From the end of the last match, the tail is copied unchanged, including a NUL and everything
  // after it.
  result.append(text.substr(position));
  return result;
}

void SplitByChars(std::string_view separators, std::string_view text, TStringList& list) {
  // For example, ",a, ,b," split at "," adds "a", "" and "b". Text made only of separators adds
  // nothing.
  const size_t begin = text.find_first_not_of(separators);
  if (begin == std::string_view::npos) return;
  size_t itemStart = begin;
  for (size_t separator; (separator = text.find_first_of(separators, itemStart)) != std::string_view::npos;
       itemStart = separator + 1)
    list.Add(Trim(text.substr(itemStart, separator - itemStart)));
  const std::string rest = Trim(text.substr(itemStart));
  if (!rest.empty()) list.Add(rest);
}
