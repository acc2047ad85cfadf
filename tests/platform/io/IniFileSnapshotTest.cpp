#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "io/IniFileSnapshot.h"

// The look-ups that the profile functions answer alike are checked against them under
// Wine (IniFileTest); these are the snapshot's own promises.
namespace {

const char* const kFile =
    "stray=before any section\r\n"
    "[Holiday 1]\r\n"
    "  HolidayName = New Year  \r\n"
    "Quoted=\"  kept blanks  \"\r\n"
    "Single='x'\r\n"
    "; a comment\r\n"
    "NoValue\r\n"
    "[ Holiday 2 ]\n"
    "HolidayName=Second\n"
    "[Holiday 1]\r"
    "HolidayName=shadowed\r"
    "Extra=only here\r"
    "[Empty]\r\n"
    "[Broken\r\n"
    "Last=line without end\x1a";

TEST(IniFileSnapshot, FindsSectionsAndKeysAsTheProfileFunctionsDo) {
  const TIniFileSnapshot file(kFile);
  EXPECT_EQ(file.Sections(), (std::vector<std::string>{"Holiday 1", "Holiday 2", "Holiday 1", "Empty"}));
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"Holiday 1", "HolidayName", "New Year"},
      {"  holiday 1 ", " HOLIDAYNAME ", "New Year"},
      {"Holiday 1", "Quoted", "  kept blanks  "},
      {"Holiday 1", "Single", "x"},
      {"Holiday 1", "NoValue", "default"},
      {"Holiday 1", "Extra", "default"},  // only the first section of a name is read
      {"Holiday 2", "HolidayName", "Second"},
      {"", "stray", "before any section"},
      {"Empty", "Last", "line without end"},  // "[Broken" is no header
      {"Missing", "HolidayName", "default"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(file.ReadString(c.section, c.key, "default"), c.value) << c.section << "/" << c.key;
  EXPECT_TRUE(file.SectionExists("empty"));
  EXPECT_FALSE(file.SectionExists("Holiday 3"));
  EXPECT_EQ(file.SectionEntries("Empty").size(), 2u);
  EXPECT_TRUE(file.SectionEntries("Missing").empty());
}

TEST(IniFileSnapshot, NumbersAndBooleansReadLikeTheFileClass) {
  const TIniFileSnapshot file("[N]\r\nA=12\r\nB=0x1F\r\nC=-3\r\nD=12abc\r\nE=0\r\n");
  EXPECT_EQ(file.ReadInteger("N", "A", 7), 12);
  EXPECT_EQ(file.ReadInteger("N", "B", 7), 31);
  EXPECT_EQ(file.ReadInteger("N", "C", 7), -3);
  EXPECT_EQ(file.ReadInteger("N", "D", 7), 7);
  EXPECT_FALSE(file.ReadBool("N", "E", true));
  EXPECT_TRUE(file.ReadBool("N", "Missing", true));
}

// A change touches the lines of the keys written and the section erased: every other byte
// stays, and new lines end as the file's first line does. (IniFileTest checks under Wine
// that the result holds what the profile functions make of the same changes.)
TEST(IniFileSnapshot, ChangesKeepEveryOtherLineAsItWas) {
  struct Write {
    const char* section;
    const char* key;  // nullptr: erase the section
    const char* value;
  };
  const struct {
    const char* text;
    std::vector<Write> writes;
    const char* expected;
  } cases[] = {
      {"; top\r\n\r\n[A]\r\n  Key1 = v1  \r\n; inside\r\n\r\nNoEq\r\nKey2=v2\r\n\r\n[B]\r\nX=1\r\n",
       {{"A", "Key2", "new"}, {"a", "New", "n"}},
       "; top\r\n\r\n[A]\r\n  Key1 = v1  \r\n; inside\r\n\r\nNoEq\r\nKey2=new\r\nNew=n\r\n\r\n[B]\r\nX=1\r\n"},
      {"[A]\nK=1\n", {{"A", "L", "2"}, {"C", "K", "c"}}, "[A]\nK=1\nL=2\n[C]\nK=c\n"},
      {"[A]\rK=1\r", {{"A", "L", "2"}}, "[A]\rK=1\rL=2\r"},
      {"[A]\r\nK=1", {{"A", "L", "2"}}, "[A]\r\nK=1\r\nL=2\r\n"},
      {"[A]\r\nK=1", {{"C", "K", "c"}}, "[A]\r\nK=1\r\n[C]\r\nK=c\r\n"},
      {"[A]\r\nK=1\r\n\r\n  ", {{"A", "L", "2"}, {"B", "K", "1"}}, "[A]\r\nK=1\r\nL=2\r\n\r\n  \r\n[B]\r\nK=1\r\n"},
      {"", {{"A", "K", "1"}}, "[A]\r\nK=1\r\n"},
      {"[A]\r\n  K = 1  \r\n", {{"A", "k", "1"}}, "[A]\r\n  K = 1  \r\n"},
      {"[A]\r\nK\r\n=v\r\n", {{"A", "K", "1"}}, "[A]\r\nK=1\r\n=v\r\n"},
      {"[A]\r\n[B]\r\nK=1\r\n", {{"A", "K", "2"}}, "[A]\r\nK=2\r\n[B]\r\nK=1\r\n"},
      {"x=1\r\n[ a ]\r\nK=1\r\n", {{"A", "K", "2"}}, "x=1\r\n[ a ]\r\nK=2\r\n"},
      {"[A]\r\nK=1\r\nK=2\r\n[B]\r\n[a]\r\nK=3\r\n", {{"A", "K", "9"}, {"A", "L", "x"}},
       "[A]\r\nK=9\r\nK=2\r\nL=x\r\n[B]\r\n[a]\r\nK=3\r\n"},
      {"; c0\r\n[A]\r\nK=1\r\n; in A\r\n\r\n[B]\r\nY=1\r\n[A]\r\nK=2\r\n", {{"a", nullptr, nullptr}},
       "; c0\r\n[B]\r\nY=1\r\n[A]\r\nK=2\r\n"},
      {"[A]\r\nK=1\r\n[B]\r\nY=1", {{"B", nullptr, nullptr}, {"A", "L", "2"}}, "[A]\r\nK=1\r\nL=2\r\n"},
      {"x=1\r\n[A]\r\n", {{"", nullptr, nullptr}, {"Missing", nullptr, nullptr}}, "x=1\r\n[A]\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TIniFileSnapshot file(c.text);
    for (const Write& write : c.writes)
      if (write.key)
        file.WriteString(write.section, write.key, write.value);
      else
        file.EraseSection(write.section);
    EXPECT_EQ(file.Text(), c.expected);
    // What was written is read back at once, and the text reads alike.
    const TIniFileSnapshot reread(c.expected);
    for (const Write& write : c.writes)
      if (write.key) {
        EXPECT_EQ(file.ReadString(write.section, write.key, "none"), write.value);
        EXPECT_EQ(reread.ReadString(write.section, write.key, "none"), write.value);
      }
    EXPECT_EQ(file.Sections(), reread.Sections());
  }
  // The second section of a name becomes the first once the first is erased.
  TIniFileSnapshot file("[A]\r\nK=1\r\n[A]\r\nK=2\r\n");
  file.EraseSection("A");
  EXPECT_EQ(file.ReadString("A", "K", ""), "2");
}

// A file with a byte-order mark is kept as UTF-8: names and values pass through the
// conversions to and from the code page they are given and asked in (here Latin-1).
std::string Utf8OfLatin1(std::string_view latin1) {
  std::string text;
  for (const char c : latin1) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xc0 | code >> 6);
      text += static_cast<char>(0x80 | (code & 0x3f));
    }
  }
  return text;
}

std::string Latin1OfUtf8(std::string_view text) {
  std::string latin1;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<unsigned char>(text[i]);
    if (code < 0x80) {
      latin1 += text[i];
    } else if ((code & 0xe0) == 0xc0 && i + 1 < text.size()) {
      latin1 += static_cast<char>((code & 0x1f) << 6 | (static_cast<unsigned char>(text[++i]) & 0x3f));
    } else {
      latin1 += '?';
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xc0) == 0x80) ++i;
    }
  }
  return latin1;
}

TEST(IniFileSnapshot, AFileInUtf8IsAskedAndChangedInTheCodePage) {
  const TIniTextForm form{TIniTextForm::Utf8, Utf8OfLatin1, Latin1OfUtf8};
  TIniFileSnapshot file("[F\xc3\xaate]\r\nName=Cr\xc3\xa8me\r\nWide=\xe4\xb8\xad\r\n", "", form);
  EXPECT_EQ(file.Sections(), std::vector<std::string>{"F\xeate"});
  EXPECT_EQ(file.ReadString("F\xeate", "Name", ""), "Cr\xe8me");
  EXPECT_EQ(file.ReadString("F\xeate", "Wide", ""), "?") << "no character of the code page";
  file.WriteString("F\xeate", "Name", "\xe9t\xe9");
  EXPECT_EQ(file.Text(), "[F\xc3\xaate]\r\nName=\xc3\xa9t\xc3\xa9\r\nWide=\xe4\xb8\xad\r\n");
}

TEST(IniFileSnapshot, AHundredThousandLinesAreParsedAndFound) {
  std::string text;
  for (int i = 1; i <= 20000; ++i) text += "[Holiday " + std::to_string(i) + "]\r\nHolidayName=n" + std::to_string(i) + "\r\n";
  const TIniFileSnapshot file(text);
  EXPECT_EQ(file.Sections().size(), 20000u);
  EXPECT_EQ(file.ReadString("Holiday 19999", "HolidayName", ""), "n19999");
}

}  // namespace
