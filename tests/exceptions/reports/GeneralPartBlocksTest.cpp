/*
 * Checks how extra text and data blocks are appended to the general section of a built report, and
 * how copy file names are decorated and split. BuildLogText fills the shared GeneralSectionText,
 * LastReportText and SentReportText, which the block functions then change in place, so it must
 * run first. TLogFile then reads the numbered fields back.
 */
#include <gtest/gtest.h>

#include "ReportFixture.h"
#include "io/StringList.h"
#include "reports/CopyFileNames.h"
#include "reports/LogFile.h"
#include "reports/ReportTexts.h"
#include "reports/GeneralPartBlocks.h"

TEST(GeneralPartBlocks, BlocksJoinTheGeneralPartInTheOrderAdded) {
  TReportFixture fixture;
  BuildLogText(fixture.Inputs(), fixture);
  const std::string general = GeneralSectionText, report = LastReportText;
  // An empty text adds no block and leaves the report as it was.
  AddTextBlockToReport(7, "Request", "");
  EXPECT_EQ(LastReportText, report);

  AddTextBlockToReport(7, "Request", "Pressed Add\r\ntwice: fast");
  TStringList data;
  data.SetText(" Build = 42 \r\nUser=tester");
  AddDataBlockToReport(8, "Custom Information", data);
  // The index passed is one below the section number shown: 7 gives 8.1 and 8 gives 9.x.
  // Continuation lines align under the first line, ': ' inside a value becomes ':_', and data
  // names are trimmed and padded to the longest, so User is padded to Build's width.
  const std::string blocks =
      "\r\n"
      "Request:\r\n"
      "-------------------\r\n"
      "  8.1 : Pressed Add\r\n"
      "        twice:_fast\r\n"
      "\r\n"
      "Custom Information:\r\n"
      "-------------------\r\n"
      "  9.1 Build: 42\r\n"
      "  9.2 User : tester\r\n";
  EXPECT_EQ(GeneralSectionText, general + blocks);
  // The blocks go at the end of the general part, before the rest of the report.
  EXPECT_EQ(LastReportText, general + blocks + report.substr(general.size()));
  EXPECT_EQ(SentReportText, LastReportText);

  TLogFile log("", false);
  log.AddReport(LastReportText, 32);
  // Reading back restores the ': ' and the line break of the multi-line value.
  EXPECT_EQ(log.GetFieldValue("8.1", 0), "Pressed Add\r\ntwice: fast");
  EXPECT_EQ(log.GetFieldValue("9.2", 0), "tester");
}

TEST(CopyFileNames, ComputerNameComesBeforeTheTimeStamp) {
  const TDateTime start = EncodeDate(2026, 12, 12) + EncodeTime(18, 5, 9, 0);
  // The folder is dropped. 0x200 adds the computer name, and 0x300 also adds the yyyymmddhhnnss
  // time stamp after it, each joined by a double underscore.
  EXPECT_EQ(DecorateCopyFileName("C:\\logs\\Quillory.vxf", 0, "PC1", start), "Quillory.vxf");
  EXPECT_EQ(DecorateCopyFileName("C:\\logs\\Quillory.vxf", 0x200, "PC1", start), "Quillory__PC1.vxf");
  EXPECT_EQ(DecorateCopyFileName("C:\\logs\\Quillory.vxf", 0x300, "PC1", start), "Quillory__PC1__20261212180509.vxf");
}

TEST(CopyFileNames, SplitToListKeepsTheTrimmedNamesOnly) {
  TStringList list;
  // Names are trimmed and blank entries between separators are dropped, while spaces inside a name
  // stay.
  SplitToList("  a.txt ; ;  b c.txt ;", list, ";");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0], "a.txt");
  EXPECT_EQ(list[1], "b c.txt");
}
