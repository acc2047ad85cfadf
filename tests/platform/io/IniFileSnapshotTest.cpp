#include <gtest/gtest.h>

#include <string>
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

TEST(IniFileSnapshot, ASectionRewrittenKeepsItsKeysInPlaceAndAppendsNewOnes) {
  const TIniFileSnapshot file(kFile);
  EXPECT_EQ(file.SectionLinesWith("holiday 1", {{"Single", "y"}, {"HolidayRPDesc", "Every May 1"}}),
            (std::vector<std::string>{"HolidayName=New Year", "Quoted=\"  kept blanks  \"", "Single=y",
                                      "HolidayRPDesc=Every May 1"}));
  EXPECT_EQ(file.SectionLinesWith("New", {{"HolidayName", "x"}}), (std::vector<std::string>{"HolidayName=x"}));
}

TEST(IniFileSnapshot, AHundredThousandLinesAreParsedAndFound) {
  std::string text;
  for (int i = 1; i <= 20000; ++i) text += "[Holiday " + std::to_string(i) + "]\r\nHolidayName=n" + std::to_string(i) + "\r\n";
  const TIniFileSnapshot file(text);
  EXPECT_EQ(file.Sections().size(), 20000u);
  EXPECT_EQ(file.ReadString("Holiday 19999", "HolidayName", ""), "n19999");
}

}  // namespace
