#include <gtest/gtest.h>

#include "BufferModuleImage.h"
#include "HexBytes.h"
#include "ScannerCase.h"
#include "ScratchFolder.h"
#include "debuginfo/VXDebugInfoTD32.h"
#include "debuginfo/VXTD32InfoScanner.h"

namespace {
// TD32 data laid out by hand. Leading "FB09" with the directory at 0x158; subsections:
// global names at 8 (1 Alpha, 2 @Alpha@TThing@Run$qqrv, 3 alpha.src, 4 @Alpha@Stop$qqrv,
// 5 @Alphabet@Go$qqrv); module at 0x5C (name 1, one segment item 0x10 + 0xF0); source
// module at 0x84 (file alpha.src over 0x10..0x100, lines 10, 11, 12, 20 at 0x10, 0x18,
// 0x20, 0x40); symbols at 0xBC (global procedure Run 0x10 + 0x30, a global data record,
// local procedure Stop 0x40 + 0x20, global procedure Go 0x60 + 0x10). Trailer "FB09"
// with the distance 0x1A0 back to the start.
const char* const kTD32 =
    "46423039 58010000"
    "05000000 05416c70686100 1640416c70686140545468696e674052756e2471717276 00"
    "09616c7068612e73726300 1040416c7068614053746f702471717276 00 1140416c70686162657440476f2471717276 00 00"
    "0000 0100 00000000 01000000 00000000000000000000000000000000 0100 0000 10000000 f0000000"
    "0100 0100 08000000 0100 03000000 1a000000 10000000 00010000 0100 0400 10000000 18000000 20000000 40000000"
    "0a00 0b00 0c00 1400 0000"
    "00000000"
    "2a00 0502 000000000000000000000000 30000000 0000000000000000 10000000 0000000000000000 02000000"
    "1200 0202 80000000 00000000 00000000 01000000"
    "2a00 0402 000000000000000000000000 20000000 0000000000000000 40000000 0000000000000000 04000000"
    "2a00 0502 000000000000000000000000 10000000 0000000000000000 60000000 0000000000000000 05000000"
    "1000 0c00 04000000 00000000 00000000"
    "3001 0100 08000000 53000000 2001 0100 5c000000 28000000 2701 0100 84000000 36000000 2501 0100 bc000000 9c000000"
    "46423039 a0010000";

std::vector<uint8_t> Fixture() { return HexBytes(kTD32); }

TEST(TD32InfoScannerTest, AnswersFromEveryList) {
  std::vector<uint8_t> data = Fixture();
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
  std::vector<uint8_t> data = Fixture();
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
  std::vector<uint8_t> data = Fixture();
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
