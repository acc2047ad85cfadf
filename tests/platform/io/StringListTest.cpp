/*
 * Exercises the string list: sorted insertion under each duplicates policy, binary-search Find,
 * and case sensitivity in lookup and order. It also covers index checks and the edits a sorted
 * list refuses, caller-ordered sorting, splitting and joining text, name=value lines, and loading
 * and saving through streams and files. ItemsOf flattens a list into a vector so that whole
 * contents compare in one assertion. ListOf builds an unsorted list from literals.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "io/MemoryStream.h"
#include "io/StringList.h"
#include "rt/StandardErrors.h"
#include "support/TempPath.h"

namespace {

std::vector<std::string> ItemsOf(const TStringList& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
  return items;
}

TStringList ListOf(std::initializer_list<const char*> items) {
  TStringList list;
  for (const char* item : items) list.Add(item);
  return list;
}

using Items = std::vector<std::string>;

TEST(StringList, SortedAddFollowsTheDuplicatesPolicy) {
  struct Case {
    TDuplicates policy;
    Items expected;
    std::vector<int> indexes;  // what each Add returned
  };
  const Case cases[] = {
      {TDuplicates::dupIgnore, {"apple", "Banana", "cherry"}, {0, 0, 2, 1, 1}},
      {TDuplicates::dupAccept, {"apple", "Banana", "banana", "BANANA", "cherry"}, {0, 0, 2, 2, 3}},
  };
  for (const Case& c : cases) {
    TStringList list;
    list.SetDuplicates(c.policy);
    list.SetSorted(true);
    std::vector<int> indexes;
    for (const char* text : {"Banana", "apple", "cherry", "banana", "BANANA"}) indexes.push_back(list.Add(text));
    EXPECT_EQ(c.expected, ItemsOf(list));
    EXPECT_EQ(c.indexes, indexes);
  }

  TStringList fromText;
  fromText.SetSorted(true);
  // SetText on a sorted list follows the same policy; under the default, "B" is dropped as equal
  // to "b".
  fromText.SetText("b\r\na\r\nB\r\n");
  EXPECT_EQ((Items{"a", "b"}), ItemsOf(fromText));

  TStringList strict;
  strict.SetDuplicates(TDuplicates::dupError);
  strict.SetSorted(true);
  strict.Add("one");
  EXPECT_THROW(strict.Add("ONE"), EStringListError);
  // The refused Add leaves the count unchanged.
  EXPECT_EQ(1, strict.Count());
  EXPECT_THROW(strict.SetText("two\r\nTWO"), EStringListError);
}

TEST(StringList, FindGivesTheFirstMatchOrTheInsertionPoint) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(TDuplicates::dupAccept);
  for (const char* text : {"b", "d", "b", "B", "f"}) list.Add(text);
  int index = -1;
  EXPECT_TRUE(list.Find("B", index));
  // The list holds b, b, B, d, f, so Find reports the first of the equal items, index 0.
  EXPECT_EQ(0, index);
  EXPECT_FALSE(list.Find("c", index));
  // On a miss, index is where the text would be inserted: before "d" at 3, or at the end, 5, for
  // "z".
  EXPECT_EQ(3, index);
  EXPECT_FALSE(list.Find("z", index));
  EXPECT_EQ(5, index);
  // Case-insensitive order sorts like upper case: "_" comes after the letters.
  TStringList names = ListOf({"A_", "AB", "a"});
  names.SetSorted(true);
  EXPECT_EQ((Items{"a", "AB", "A_"}), ItemsOf(names));
}

TEST(StringList, CaseSensitivityGovernsLookupAndOrder) {
  TStringList list = ListOf({"Unit1.pas", "unit2.PAS"});
  // IndexOf ignores case by default, so "UNIT2.pas" finds item 1.
  EXPECT_EQ(1, list.IndexOf("UNIT2.pas"));
  EXPECT_EQ(-1, list.IndexOf("unit3.pas"));
  list.SetCaseSensitive(true);
  EXPECT_EQ(-1, list.IndexOf("UNIT2.pas"));
  EXPECT_EQ(1, list.IndexOf("unit2.PAS"));

  TStringList sorted = ListOf({"b", "a", "B", "A"});
  sorted.SetCaseSensitive(true);
  sorted.SetDuplicates(TDuplicates::dupAccept);
  sorted.SetSorted(true);
  // Case-sensitive order puts upper case before lower case; turning sensitivity off re-sorts the
  // list, and each equal pair keeps its previous relative order.
  EXPECT_EQ((Items{"A", "B", "a", "b"}), ItemsOf(sorted));
  sorted.SetCaseSensitive(false);
  EXPECT_EQ((Items{"A", "a", "B", "b"}), ItemsOf(sorted));
}

TEST(StringList, EditingChecksIndexesAndRefusesPositionalChangesWhenSorted) {
  TStringList list = ListOf({"a", "c"});
  list.Insert(1, "b");
  // Inserting at Count appends, so 3 is valid for a three-item list, while 5 below is not.
  list.Insert(3, "d");
  list.SetString(0, "A");
  list.Delete(3);
  EXPECT_EQ((Items{"A", "b", "c"}), ItemsOf(list));
  EXPECT_THROW(list[3], EStringListError);
  EXPECT_THROW(list.Delete(-1), EStringListError);
  EXPECT_THROW(list.Insert(5, "x"), EStringListError);
  try {
    list.Strings(7);
  } catch (const EStringListError& e) {
    // The message reports the offending index.
    EXPECT_EQ("List index out of bounds (7)", e.Message());
  }

  // Once the list is sorted, positional edits and custom sorts raise, and the contents stay as
  // they were.
  list.SetSorted(true);
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);
  EXPECT_THROW(list.SetString(0, "x"), EStringListError);
  EXPECT_THROW(list.CustomSort([](const std::string&, const std::string&) { return 0; }), EStringListError);
  EXPECT_EQ((Items{"A", "b", "c"}), ItemsOf(list));
}

TEST(StringList, CustomSortOrdersByTheCallerAndKeepsEqualsInPlace) {
  // Dates as day/month texts, compared as dates: the caller's order, not the text's.
  TStringList list = ListOf({"3/2", "1/12", "2/2#first", "2/2#second", "9/1"});
  auto dayOfYear = [](const std::string& text) {
    const size_t slash = text.find('/');
    // The month is weighted by 31 so that any later month outranks any day: 9/1 gives 40, 2/2
    // gives 64, 3/2 gives 65 and 1/12 gives 373; stoi stops at "#", so the tags don't count.
    return std::stoi(text.substr(slash + 1)) * 31 + std::stoi(text.substr(0, slash));
  };
  list.CustomSort([&](const std::string& a, const std::string& b) {
    const int x = dayOfYear(a), y = dayOfYear(b);
    return x < y ? -1 : x > y ? 1 : 0;
  });
  // The two 2/2 entries compare equal and keep their original order.
  EXPECT_EQ((Items{"9/1", "2/2#first", "2/2#second", "3/2", "1/12"}), ItemsOf(list));
}

TEST(StringList, TextSplitsAtEveryKindOfLineBreakAndJoinsWithCrLf) {
  struct Case {
    std::string text;
    Items lines;
  };
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\n", {"one"}},
      {"\r\n", {""}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\r\nb\n\n", {"a", "", "b", ""}},
      {" padded \t\r\nx", {" padded \t", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(c.lines, ItemsOf(list));
    std::string joined;
    // Text ends every line, the last one included, with CR LF, so an empty list gives an empty
    // text.
    for (const std::string& line : c.lines) joined += line + "\r\n";
    EXPECT_EQ(joined, list.Text());
  }
}

TEST(StringList, NameValueLines) {
  TStringList list = ListOf({"user=alice", "no separator", "URL=http://host/?a=1", "empty="});
  // A name is the text before the first "=", and a line without "=" has an empty name, which
  // IndexOfName never matches.
  EXPECT_EQ("user", list.Names(0));
  EXPECT_EQ("", list.Names(1));
  // Values matches names regardless of case and splits at the first "=", so the URL keeps its
  // later "=".
  EXPECT_EQ("http://host/?a=1", list.Values("url"));
  EXPECT_EQ("http://host/?a=1", list.ValueFromIndex(2));
  EXPECT_EQ("", list.Values("empty"));
  EXPECT_EQ(3, list.IndexOfName("EMPTY"));
  EXPECT_EQ(-1, list.IndexOfName("no separator"));
  EXPECT_EQ("", list.Values("missing"));

  // SetValue replaces a matching line using the caller's name and case, appends "port" as a new
  // name, and deletes the line when the value is empty.
  list.SetValue("USER", "bob");
  list.SetValue("port", "8080");
  list.SetValue("url", "");
  EXPECT_EQ((Items{"USER=bob", "no separator", "empty=", "port=8080"}), ItemsOf(list));
}

TEST(StringList, StreamsAndFilesKeepTheLines) {
  TMemoryStream stream;
  stream.WriteText("ignored prefix|first\nsecond\r\nthird");
  // Loading starts at position 15, just past "ignored prefix|", and replaces the item that was
  // already in the list.
  stream.SetPosition(15);
  TStringList list;
  list.Add("old");
  list.LoadFromStream(stream);
  EXPECT_EQ((Items{"first", "second", "third"}), ItemsOf(list));

  const std::string path = UniqueTempPath("stringlist.txt").string();
  list.SaveToFile(path);
  TStringList loaded;
  loaded.LoadFromFile(path);
  // The file is removed before the comparisons, so a failing expectation does not leave it behind.
  std::filesystem::remove(path);
  EXPECT_EQ(ItemsOf(list), ItemsOf(loaded));
  EXPECT_EQ("first\r\nsecond\r\nthird\r\n", loaded.Text());
}

}  // namespace
