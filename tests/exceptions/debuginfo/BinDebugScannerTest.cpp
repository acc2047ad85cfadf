/*
 * Tests the binary debug-data scanner on the 140-byte JDBG fixture and the source that reads such
 * a file beside a module. Each test copies the fixture and alters single bytes, then checks the
 * scanner's answers, which of the changed headers it refuses, and that names and packed integers
 * never read past the data. SetCheckSum and WordSum let the format test store a check sum the
 * scanner accepts, and the last test writes the fixture to a scratch folder so the source finds it
 * next to a module image that holds no bytes.
 */
#include <gtest/gtest.h>

#include "BufferModuleImage.h"
#include "ReaderFixtures.h"
#include "ScannerCase.h"
#include "ScratchFolder.h"
#include "debuginfo/VXBinDebugScanner.h"
#include "debuginfo/VXDebugInfoJedy.h"

namespace {
// Stores the value little-endian in bytes 29 to 32 and sets byte 33, the check-sum flag, to 1.
void SetCheckSum(std::vector<uint8_t>& data, uint32_t value) {
  for (int i = 0; i < 4; ++i) data[29 + i] = static_cast<uint8_t>(value >> (8 * i));
  data[33] = 1;
}

// The data read as little-endian 32-bit words and summed modulo 2^32; the length must be a
// multiple of four, which 140 is.
uint32_t WordSum(const std::vector<uint8_t>& data) {
  uint32_t sum = 0;
  for (size_t i = 0; i < data.size(); i += 4)
    sum += data[i] | data[i + 1] << 8 | data[i + 2] << 16 | static_cast<uint32_t>(data[i + 3]) << 24;
  return sum;
}

TEST(BinDebugScannerTest, AnswersFromEveryTable) {
  std::vector<uint8_t> data = JdbgFixture();
  ASSERT_EQ(data.size(), 140u);
  TVXBinDebugScanner scanner(data.data(), data.size());
  ASSERT_TRUE(scanner.ValidFormat());
  const TScannerCase cases[] = {
      {0x1C, "Alpha", "Alpha.First", 0xC, 11, 4, "alpha.src"},
      {0x40, "Alpha", "Alpha.Second", 0, 20, 0, "alpha.src"},
      {0x0F, "", "", 0, 0, 0, ""},                         // below the first unit
      {0x110, "Beta", "", 0, 0, 0, "beta.src"},           // the nearest procedure and line are Alpha's
      {0x131, "Beta", "@Third", 0x11, 31, 1, "beta.src"},
  };
  for (const TScannerCase& c : cases)
    ExpectScannerAnswers(scanner, [&](uint32_t offset) { return scanner.UnitName(offset); }, c);
  // An offset below the first unit has no start and gives -1; 0x100 is itself a unit start, so it
  // comes back unchanged.
  EXPECT_EQ(scanner.UnitStart(0x0F), -1);
  EXPECT_EQ(scanner.UnitStart(0x100), 0x100);
}

TEST(BinDebugScannerTest, FormatChecks) {
  std::vector<uint8_t> data = JdbgFixture();
  auto valid = [](const std::vector<uint8_t>& bytes) { return TVXBinDebugScanner(bytes.data(), bytes.size()).ValidFormat(); };
  std::vector<uint8_t> versionTwo = data;
  // Byte 4 holds the format version; version 2 is refused.
  versionTwo[4] = 2;
  EXPECT_FALSE(valid(versionTwo));
  std::vector<uint8_t> oddLength = data;
  oddLength.push_back(0);
  EXPECT_FALSE(valid(oddLength));
  // Only the first 32 bytes: a cut-off header is refused.
  EXPECT_FALSE(valid(std::vector<uint8_t>(data.begin(), data.begin() + 32)));
  std::vector<uint8_t> badMagic = data;
  badMagic[0] = 'X';
  EXPECT_FALSE(valid(badMagic));

  // With flag byte 33 still 0 the stored sum is not checked, so a changed byte 29 still passes.
  std::vector<uint8_t> wrongSumUnchecked = data;
  wrongSumUnchecked[29] = 0x55;  // the check-sum flag stays 0
  EXPECT_TRUE(valid(wrongSumUnchecked));
  std::vector<uint8_t> checked = data;
  SetCheckSum(checked, 0x12345678);
  EXPECT_FALSE(valid(checked));
  // The stored sum C straddles two words, so the words' sum counts it rotated left by 8
  // bits: with W the sum of the words with C zero, the check ror8(W + rol8(C) - C) = C
  // holds exactly for C = W.
  SetCheckSum(checked, 0);
  // The sum is cleared first so WordSum returns W, the sum with C zero; storing W as C then
  // satisfies the check described above.
  SetCheckSum(checked, WordSum(checked));
  EXPECT_TRUE(valid(checked));
}

TEST(BinDebugScannerTest, NamesAndIntegersAreBoundedByTheData) {
  std::vector<uint8_t> data = JdbgFixture();
  // A name area beyond the data: names come back empty.
  std::vector<uint8_t> farNames = data;
  farNames[21] = 0xF0;
  farNames[22] = 0xFF;
  TVXBinDebugScanner scanner(farNames.data(), farNames.size());
  uint32_t distance = 0;
  EXPECT_EQ(scanner.UnitName(0x20), "");
  EXPECT_EQ(scanner.ProcName(0x20, distance), "");
  // A line table whose packed integers run off the end: the table ends there.
  std::vector<uint8_t> runaway = data;
  runaway[17] = 139;
  runaway[139] = 0x80;
  TVXBinDebugScanner truncated(runaway.data(), runaway.size());
  EXPECT_EQ(truncated.LineNumber(0x20, distance), 0);
  // Only the line table is cut short; the unit table still gives its names.
  EXPECT_EQ(truncated.UnitName(0x20), "Alpha");
}

TEST(BinDebugScannerTest, ACodeZeroFirstGivesAnEmptyName) {
  std::vector<uint8_t> data = JdbgFixture();
  data[93] = 0x00;  // "Alpha" now starts with code 0
  data[94] = 0x00;
  TVXBinDebugScanner scanner(data.data(), data.size());
  EXPECT_EQ(scanner.UnitName(0x20), "");
  // Only Alpha's name bytes were changed, so Beta's name still reads.
  EXPECT_EQ(scanner.UnitName(0x120), "Beta");
}

TEST(DebugInfoJedyTest, ReadsTheFileBesideTheModuleAndRejectsDamagedData) {
  TScratchFolder folder;
  std::vector<uint8_t> data = JdbgFixture();
  folder.Write("Module.jdbg", std::string(data.begin(), data.end()));
  // The image holds no bytes at all, so everything must come from Module.jdbg, which sits beside
  // the module's file name Module.dll.
  TVXDebugInfoJedy source(std::make_unique<TBufferModuleImage>(0x10000000, std::vector<uint8_t>(), folder.PathOf("Module.dll")));
  ASSERT_TRUE(source.HasData());
  TVXLocationInfo location;
  ASSERT_TRUE(source.LocateAddress(0x10000000 + 0x1000 + 0x20, location));
  EXPECT_EQ(location.UnitName, "Alpha");
  EXPECT_EQ(location.ProcedureName, "Alpha.First");
  EXPECT_EQ(location.LineNumber, 12);
  EXPECT_EQ(location.LineOffset, 2);
  EXPECT_EQ(location.SourceName, "alpha.src");
  // Base + 0x1000 + 0x08 lies below the first unit, as offset 0x0F did for the scanner, so nothing
  // is located.
  EXPECT_FALSE(source.LocateAddress(0x10000000 + 0x1000 + 0x08, location));

  // The same version-2 refusal as in FormatChecks, now through the file, leaves the source without
  // data.
  data[4] = 2;
  folder.Write("Module.jdbg", std::string(data.begin(), data.end()));
  EXPECT_FALSE(TVXDebugInfoJedy(std::make_unique<TBufferModuleImage>(0x10000000, std::vector<uint8_t>(), folder.PathOf("Module.dll"))).HasData());
}
}  // namespace
