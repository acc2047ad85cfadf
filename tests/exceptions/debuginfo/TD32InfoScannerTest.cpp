#include <gtest/gtest.h>

#include "BufferModuleImage.h"
#include "ReaderFixtures.h"
#include "ScannerCase.h"
#include "ScratchFolder.h"
#include "debuginfo/VXDebugInfoTD32.h"
#include "debuginfo/VXTD32InfoScanner.h"

namespace {
TEST(TD32InfoScannerTest, AnswersFromEveryList) {
  std::vector<uint8_t> data = TD32Fixture();
  ASSERT_EQ(data.size(), 0x1A0u);
  TVXTD32InfoScanner scanner(data.data(), data.size());
  ASSERT_TRUE(scanner.ValidData());
  const TScannerCase cases[] = {
      {0x18, "Alpha", "TThing.Run", 8, 11, 0, "alpha.src"},
      {0x1C, "Alpha", "TThing.Run", 0xC, 11, 4, "alpha.src"},
      {0x44, "Alpha", "Stop", 4, 20, 4, "alpha.src"},         // past the last line's start: the last line
      {0x62, "Alpha", "Alphabet.Go", 2, 20, 0x22, "alpha.src"},  // "Alpha" is no prefix of "Alphabet."
      {0x100, "Alpha", "", 0, 0, 0, ""},                       // segment items include their end, ranges do not
      {0x0F, "", "", 0, 0, 0, ""},
  };
  for (const TScannerCase& c : cases)
    ExpectScannerAnswers(scanner, [&](uint32_t offset) { return scanner.ModuleName(offset); }, c);
}

TEST(TD32InfoScannerTest, OverlapsAndFallingLinesAnswerInFileOrder) {
  std::vector<uint8_t> data = TD32Fixture();
  data[0x11C] = 0x20;  // Stop now starts at 0x20, inside Run (0x10 + 0x30)
  data[0xAA] = 0x08;   // the third line (12) now starts at 0x08, below the two before it
  TVXTD32InfoScanner scanner(data.data(), data.size());
  ASSERT_TRUE(scanner.ValidData());
  uint32_t distance = 0;
  EXPECT_EQ(scanner.ProcName(0x24, distance), "TThing.Run");  // the first in file order that holds it
  EXPECT_EQ(scanner.ProcName(0x44, distance), "");
  EXPECT_EQ(scanner.LineNumber(0x18, distance), 11);
  EXPECT_EQ(scanner.LineNumber(0x1C, distance), 12);  // 0x08 < 0x1C < 0x40 is the first pair around it
  EXPECT_EQ(distance, 0x14u);
}

TEST(TD32InfoScannerTest, CleansDecoratedProcedureNames) {
  struct {
    const char* Name;
    const char* Unit;
    const char* Clean;
  } cases[] = {
      {"@Unit@TClass@Method$qqrv", "Unit", "TClass.Method"},
      {"@unit@Proc$qqrv", "UNIT", "Proc"},
      {"@Unit@TClass@$bctr$qqrv", "Unit", "TClass"},       // "$" after "@" cuts one earlier
      {"@Unit@@Hidden$qqrv", "Unit", "@Hidden"},          // ".." becomes ".@"
      {"@Units@Proc$qqrv", "Unit", "Units.Proc"},
      {"@Proc", "", "Proc"},
      {"PlainName", "Plain", "PlainName"},
  };
  for (const auto& c : cases) EXPECT_EQ(TVXTD32InfoScanner::CleanProcName(c.Name, c.Unit), c.Clean) << c.Name;
}

TEST(TD32InfoScannerTest, MalformedDataIsInvalidNeverFatal) {
  std::vector<uint8_t> data = TD32Fixture();
  auto valid = [](const std::vector<uint8_t>& bytes) { return TVXTD32InfoScanner(bytes.data(), bytes.size()).ValidData(); };
  std::vector<uint8_t> noLeadingSignature = data;
  noLeadingSignature[0] = 'X';
  EXPECT_FALSE(TVXTD32InfoParser::HasTD32Trailer(noLeadingSignature.data(), noLeadingSignature.size()));
  EXPECT_FALSE(valid(noLeadingSignature));
  std::vector<uint8_t> entrySize = data;
  entrySize[0x158 + 2] = 11;
  EXPECT_FALSE(valid(entrySize));
  std::vector<uint8_t> subsectionBeyondEnd = data;
  subsectionBeyondEnd[0x158 + 16 + 4 + 1] = 0x10;  // names at 0x1008
  EXPECT_FALSE(valid(subsectionBeyondEnd));
  std::vector<uint8_t> loopingChain = data;
  loopingChain[0x158 + 8] = 0x58;  // the next directory is this one
  loopingChain[0x158 + 9] = 0x01;
  EXPECT_FALSE(valid(loopingChain));
}

TEST(DebugInfoTD32Test, ReadsTheFileBesideTheModuleUnlessItIsDamaged) {
  TScratchFolder folder;
  std::vector<uint8_t> data = TD32Fixture();
  auto module = [&] { return std::make_unique<TBufferModuleImage>(0x400000, std::vector<uint8_t>(), folder.PathOf("Module.exe")); };
  folder.Write("Module.tds", std::string(data.begin(), data.end()));
  TVXDebugInfoTD32 source(module());
  ASSERT_TRUE(source.HasData());
  TVXLocationInfo location;
  ASSERT_TRUE(source.LocateAddress(0x400000 + 0x1000 + 0x20, location));
  EXPECT_EQ(location.UnitName, "Alpha");
  EXPECT_EQ(location.ProcedureName, "TThing.Run");
  EXPECT_EQ(location.LineNumber, 12);
  EXPECT_EQ(location.LineOffset, 2);
  EXPECT_EQ(location.SourceName, "alpha.src");

  data[0x158 + 2] = 11;
  folder.Write("Module.tds", std::string(data.begin(), data.end()));
  EXPECT_FALSE(TVXDebugInfoTD32(module()).HasData());
  EXPECT_FALSE(TVXDebugInfoTD32(std::make_unique<TBufferModuleImage>(0, std::vector<uint8_t>(), "")).HasData());
}
}  // namespace
