/*
 * Table-driven checks of the string helpers. They cover PosFrom's 1-based search, ReplaceAll's
 * left-to-right replacement and SplitByChars, whose TStringList result a local helper copies into
 * a vector so it can be compared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "options/TextHelpers.h"
#include "io/StringList.h"

namespace {

// Positions are 1-based and 0 means not found. From 4 in "xxabab" the next match is at 5; from 6
// only "b" remains, so the result is 0. A start past the end, a start of 0 or an empty pattern
// also give 0, and the search is case-sensitive.
TEST(TextHelpers, PosFrom) {
  const struct {
    const char* pattern;
    const char* text;
    int start;
    int expected;
  } cases[] = {
      {"ab", "xxabab", 1, 3}, {"ab", "xxabab", 3, 3}, {"ab", "xxabab", 4, 5}, {"ab", "xxabab", 6, 0},
      {"ab", "xxabab", 7, 0}, {"AB", "xxabab", 1, 0}, {"x", "x", 1, 1},      {"", "abc", 1, 0},
      {"a", "abc", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PosFrom(c.pattern, c.text, c.start), c.expected) << c.pattern << " " << c.start;
}

// Matches are replaced left to right without rescanning, so "aaaa" becomes "aa", not "a", and
// inserting "abab" for "ab" does not loop. With an embedded NUL, only the match before it is
// replaced and the bytes after it are kept.
TEST(TextHelpers, ReplaceAll) {
  using namespace std::string_literals;
  const struct {
    std::string text, pattern, replacement, expected;
  } cases[] = {
      {"aaaa", "aa", "a", "aa"},
      {"%A% and %A%", "%A%", "x", "x and x"},
      {"abc", "B", "x", "abc"},
      {"abab", "ab", "abab", "abababab"},
      {"", "a", "b", ""},
      {"ab\0ab"s, "ab", "x", "x\0ab"s},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement), c.expected) << c.text;
}

std::vector<std::string> Split(const char* separators, const char* text) {
  TStringList list;
  SplitByChars(separators, text, list);
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
  return items;
}

// Each listed character separates items and items are trimmed. Empty items at the start or end are
// dropped, while an empty item between two inner separators, as in b,,c, is kept.
TEST(TextHelpers, SplitByChars) {
  using Items = std::vector<std::string>;
  EXPECT_EQ(Split(",;", ",a; b,,c"), (Items{"a", "b", "", "c"}));
  EXPECT_EQ(Split(",;", "a@b.org; c@d.org;"), (Items{"a@b.org", "c@d.org"}));
  EXPECT_EQ(Split(",;", " one , two "), (Items{"one", "two"}));
  EXPECT_EQ(Split(",;", ",,;"), Items{});
  EXPECT_EQ(Split(",;", ""), Items{});
  EXPECT_EQ(Split(",;", "a;  "), Items{"a"});
}

}  // namespace
