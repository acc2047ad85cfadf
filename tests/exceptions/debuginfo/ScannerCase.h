#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// What a scanner should answer for one code offset.
struct TScannerCase {
  uint32_t Offset;
  const char* Unit;
  const char* Procedure;
  uint32_t ProcDistance;
  int32_t Line;
  uint32_t LineDistance;
  const char* Source;
};

// Checks a scanner with ProcName, LineNumber and SourceName; `unitName` asks it for the unit.
template <typename TScanner, typename TUnitName>
void ExpectScannerAnswers(const TScanner& scanner, TUnitName unitName, const TScannerCase& c) {
  SCOPED_TRACE(testing::Message() << "offset 0x" << std::hex << c.Offset);
  uint32_t distance = 99;
  EXPECT_EQ(unitName(c.Offset), c.Unit);
  EXPECT_EQ(scanner.ProcName(c.Offset, distance), c.Procedure);
  EXPECT_EQ(distance, c.ProcDistance);
  EXPECT_EQ(scanner.LineNumber(c.Offset, distance), c.Line);
  EXPECT_EQ(distance, c.LineDistance);
  EXPECT_EQ(scanner.SourceName(c.Offset), c.Source);
}
