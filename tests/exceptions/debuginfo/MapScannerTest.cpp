/*
 * Tests TVXMapScanner, which reads the text of a map file (segments, publics, line numbers) and
 * answers unit, procedure, distance from the procedure, line and source for a code offset, and
 * TVXDebugInfoMap, which finds the map beside a module's file and turns addresses into locations.
 * Most cases use the full map of ReaderFixtures.h; others build texts from its sections to check
 * that a missing or altered section leaves the rest readable.
 */
#include <gtest/gtest.h>

#include "BufferModuleImage.h"
#include "ReaderFixtures.h"
#include "ScratchFolder.h"
#include "debuginfo/VXDebugInfoMap.h"
#include "debuginfo/VXMapScanner.h"

namespace {
// One offset with every answer expected for it; ProcDistance is the offset minus the start of the
// procedure found.
struct TMapCase {
  uint32_t Offset;
  const char* Unit;
  const char* Procedure;
  uint32_t ProcDistance;
  int32_t Line;
  const char* Source;
};

void ExpectAnswers(const TVXMapScanner& scanner, const TMapCase& c) {
  SCOPED_TRACE(testing::Message() << "offset 0x" << std::hex << c.Offset);
  // Preset to 99 so a scanner that leaves the distance unset when no procedure is found fails the
  // expected 0.
  uint32_t distance = 99;
  EXPECT_EQ(scanner.UnitNameFromOffset(c.Offset), c.Unit);
  EXPECT_EQ(scanner.ProcNameFromOffset(c.Offset, distance), c.Procedure);
  EXPECT_EQ(distance, c.ProcDistance);
  EXPECT_EQ(scanner.LineNumberFromOffset(c.Offset, distance), c.Line);
  EXPECT_EQ(scanner.SourceNameFromOffset(c.Offset), c.Source);
}

// Offsets in code segment 1 with the answers the full map gives; 0x100..0x200 lies in both Alpha's
// and Beta's segments.
const TMapCase kFullMapCases[] = {
    {0x18, "Alpha", "Alpha.First", 8, 11, "alpha.src"},
    {0x44, "Alpha", "Alpha.Second", 4, 20, "alpha.src"},
    {0x05, "Alpha", "", 0, 0, ""},          // below the unit's first public and first line
    {0x100, "Beta", "", 0, 0, ""},          // both segments hold it: the one listed last wins
    {0x110, "Beta", "", 0, 0, ""},          // the nearest public and line belong to Alpha
    {0x135, "Beta", "Beta.Third", 0x15, 31, "beta.src"},
    {0x200, "Beta", "Beta.Third", 0xE0, 31, "beta.src"},  // segment ends are inclusive
    {0x201, "", "Beta.Third", 0xE1, 31, "beta.src"},
};

TEST(MapScannerTest, AnswersFromEveryTable) {
  TVXMapScanner scanner(FullMap());
  for (const TMapCase& c : kFullMapCases) ExpectAnswers(scanner, c);
  // The start of the segment holding 0x150, which is Beta's; past the last segment the answer is
  // -1.
  EXPECT_EQ(scanner.UnitStartFromOffset(0x150), 0x100);
  EXPECT_EQ(scanner.UnitStartFromOffset(0x201), -1);
}

TEST(MapScannerTest, MissingOptionalSectionsLeaveTheLaterOnesReadable) {
  // Without the class table and publics by name, offsets still resolve; without segments
  // HasLocations is false, yet procedures are still found by offset.
  TVXMapScanner scanner(std::string(kSegments) + kPublicsByValue + kLineNumbers);
  ExpectAnswers(scanner, {0x18, "Alpha", "Alpha.First", 8, 11, "alpha.src"});
  TVXMapScanner withoutSegments(std::string(kClassTable) + kPublicsByName + kPublicsByValue + kLineNumbers);
  EXPECT_FALSE(withoutSegments.HasLocations());
  uint32_t distance = 0;
  EXPECT_EQ(withoutSegments.ProcNameFromOffset(0x44, distance), "Alpha.Second");
}

TEST(MapScannerTest, WithoutLineNumbersProceduresStillResolve) {
  TVXMapScanner scanner(std::string(kClassTable) + kSegments + kPublicsByName + kPublicsByValue);
  ExpectAnswers(scanner, {0x18, "Alpha", "Alpha.First", 8, 0, ""});
}

// Carriage returns are removed and the spaces after "M=Alpha" become a tab; every answer must stay
// the same.
TEST(MapScannerTest, LineFeedOnlyTextWithTabsGivesTheSameNames) {
  std::string text = FullMap();
  std::string lf;
  for (char c : text)
    if (c != '\r') lf += c;
  // 11 is the length of "M=Alpha    ", so the whole padded text is replaced.
  for (size_t at; (at = lf.find("M=Alpha    ")) != std::string::npos;) lf.replace(at, 11, "M=Alpha\t");
  TVXMapScanner scanner(lf);
  for (const TMapCase& c : kFullMapCases) ExpectAnswers(scanner, c);
}

// Rows whose offset does not rise above the previous row's are dropped, rows of another segment do
// not break the order of segment 1, and rows beyond the last segment are dropped.
TEST(MapScannerTest, LineRowsOutOfOrderOrOutsideTheCodeAreDropped) {
  std::string lines =
      "Line numbers for Alpha(alpha.src) segment .itext\r\n\r\n"
      "     5 0002:00000004\r\n\r\n"
      "Line numbers for Alpha(alpha.src) segment .text\r\n\r\n"
      "    10 0001:00000010    11 0001:00000018     9 0001:00000014    12 0001:00000020\r\n"
      "    13 0001:00000020    40 0001:00000300\r\n";
  TVXMapScanner scanner(std::string(kSegments) + kPublicsByValue + lines);
  uint32_t distance = 0;
  EXPECT_EQ(scanner.LineNumberFromOffset(0x10, distance), 10);  // a first row of segment 2 shuts nothing out
  EXPECT_EQ(scanner.LineNumberFromOffset(0x16, distance), 10);  // row 9 at 0x14 fell below row 11
  EXPECT_EQ(scanner.LineNumberFromOffset(0x20, distance), 12);  // row 13 repeated the offset
  EXPECT_EQ(scanner.LineNumberFromOffset(0x180, distance), 0);  // row 40 lay beyond the last segment
}

TEST(MapScannerTest, NoFileGivesEmptyTables) {
  // With no text at all the tables are empty and queries give empty answers.
  TVXMapScanner scanner(std::nullopt);
  EXPECT_FALSE(scanner.Loaded());
  EXPECT_FALSE(scanner.HasLocations());
  EXPECT_EQ(scanner.UnitNameFromOffset(0), "");
}

// Module() builds an empty image at 0x400000 whose path lies in a scratch folder, so a
// "Module.map" written there by WriteMap sits beside it.
class DebugInfoMapTest : public testing::Test {
 protected:
  std::unique_ptr<TBufferModuleImage> Module() const {
    return std::make_unique<TBufferModuleImage>(0x400000, std::vector<uint8_t>(), folder_.PathOf("Module.dll"));
  }
  void WriteMap(const std::string& text) const { folder_.Write("Module.map", text); }

  TScratchFolder folder_;
};

TEST_F(DebugInfoMapTest, LocatesAnAddressThroughTheMapBesideTheModule) {
  WriteMap(FullMap());
  TVXDebugInfoMap source(Module());
  ASSERT_TRUE(source.HasData());
  TVXLocationInfo location;
  ASSERT_TRUE(source.LocateAddress(0x400000 + 0x1000 + 0x48, location));
  EXPECT_EQ(location.Address, 0x401048u);
  EXPECT_EQ(location.UnitName, "Alpha");
  EXPECT_EQ(location.ProcedureName, "Alpha.Second");
  EXPECT_EQ(location.LineNumber, 21);
  EXPECT_EQ(location.LineOffset, 1);
  EXPECT_EQ(location.SourceName, "alpha.src");
  EXPECT_EQ(location.Source, &source);
  // An address beyond every segment gives no location.
  EXPECT_FALSE(source.LocateAddress(0x400000 + 0x1000 + 0x300, location));
}

// A missing map, and texts without named units and procedures, leave the reader without data.
TEST_F(DebugInfoMapTest, AMapWithoutNamedUnitsAndProceduresOrNoMapHasNoData) {
  EXPECT_FALSE(TVXDebugInfoMap(Module()).HasData());
  for (const std::string& text : {std::string("Archive member included to satisfy reference by file (symbol)\n"),
                                  std::string("Detailed map of segments\r\n 0001:00000000 FFFFFFFF C=CODE\r\n"),
                                  std::string(kSegments)}) {
    WriteMap(text);
    EXPECT_FALSE(TVXDebugInfoMap(Module()).HasData()) << text;
  }
}
}  // namespace
