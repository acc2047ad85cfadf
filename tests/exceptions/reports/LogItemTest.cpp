/*
 * Checks TLogItem's layout: the constructor's number offsets block numbers, labels are padded so
 * colons line up, and each block's dash line is as long as its longest line. Hidden items use up
 * their number but are not printed. A block with nothing shown disappears, and if nothing is shown
 * at all the text is empty.
 */
#include <gtest/gtest.h>

#include "reports/LogItem.h"

using namespace std::string_literals;

// Dashes match the longest line: 36 for "  1.3 Name/Description: Quillory.exe", 10 for "  3.1 IP:
// ".
TEST(LogItem, AlignsColonsAndSizesDashLinesPerBlock) {
  TLogItem items(0);
  items.AddHeader("Application");
  items.AddItem("Start", "today", true);
  items.AddItem("Hidden", "x", false);
  items.AddItem("Name/Description", "Quillory.exe", true);
  items.AddHeader("Empty");
  items.AddItem("Nothing", "", false);
  items.AddHeader("Net");
  items.AddItem("IP", "", true);
  EXPECT_EQ(items.GetText(),
            "Application:\r\n"s
            + std::string(36, '-') + "\r\n"
            "  1.1 Start           : today\r\n"
            "  1.3 Name/Description: Quillory.exe\r\n"
            "\r\n"
            "Net:\r\n"s
            + std::string(10, '-') + "\r\n"
            "  3.1 IP: \r\n");
}

TEST(LogItem, MultiLineValuesContinueUnderTheValueColumn) {
  // The offset 6 makes this first block number 7.
  TLogItem items(6);
  items.AddHeader("Exception");
  // Within a value, spaces become "_" and blank lines become "."; continuation lines start under
  // the value column, 15 spaces in.
  items.AddItem("Message", "Line one: a\r\n\r\n  \r\nlast: b", true);
  items.AddItem("ID", "7", true);
  EXPECT_EQ(items.GetText(),
            "Exception:\r\n"s
            + std::string(26, '-') + "\r\n"
            "  7.1 Message: Line one:_a\r\n"
            "               .\r\n"
            "               .\r\n"
            "               last:_b\r\n"
            "  7.2 ID     : 7\r\n");
}

TEST(LogItem, NothingShownGivesNoText) {
  TLogItem items(0);
  items.AddHeader("A");
  items.AddItem("x", "1", false);
  EXPECT_EQ(items.GetText(), "");
}
