/*
 * Checks how a long report is cut to a line bound. Lines are counted by "\r\n" pairs, and a text
 * within the bound comes back unchanged. A longer text keeps its head line and first dates, then a
 * note naming how many lines were dropped and the bound, then its last date, total and dash line.
 */
#include <gtest/gtest.h>

#include <string>

#include "ReportShortening.h"

namespace {

// A listing as the Ask report writes it: a head line, `dates` date lines, the total and
// the dash line, joined by "\r\n".
std::string Listing(int dates) {
  std::string text = "Between A and B, the following dates are [The first Day], ";
  for (int i = 1; i <= dates; ++i) text += "\r\ndate " + std::to_string(i);
  // Listing(n) has n + 3 lines, so Listing(100) is 103 lines long.
  return text + "\r\nTotal (" + std::to_string(dates) + ") Dates\r\n" + std::string(65, '-');
}

}  // namespace

TEST(ReportShortening, CountsTheLinesALineBreakStarts) {
  EXPECT_EQ(ReportLineCount(""), 1);
  EXPECT_EQ(ReportLineCount("one"), 1);
  EXPECT_EQ(ReportLineCount("one\r\ntwo\r\n"), 3);
  EXPECT_EQ(ReportLineCount("a\rb\nc"), 1);  // only the pair breaks a line
  EXPECT_EQ(ReportLineCount(Listing(98964)), 98964 + 3);
}

TEST(ReportShortening, KeepsATextWithinTheBoundAsItIs) {
  for (int dates : {0, 1, 7}) EXPECT_EQ(ShortenedReportText(Listing(dates), dates + 3, 10000), Listing(dates));
}

TEST(ReportShortening, KeepsTheFirstLinesAndTheTotalsAndSaysHowManyWereLeftOut) {
  // Of the 103 lines, the head, five dates and the last three stay with the note, 10 lines in all,
  // and 103 - 9 = 94 are named as left out.
  const std::string shortened = ShortenedReportText(Listing(100), 10, 10000);
  EXPECT_EQ(
      shortened,
      "Between A and B, the following dates are [The first Day], \r\ndate 1\r\ndate 2\r\ndate 3\r\ndate 4\r\ndate 5\r\n"
      "[94] line(s) have been left out here: a result shows at most [10000] lines.\r\n"
      "date 100\r\nTotal (100) Dates\r\n" +
          std::string(65, '-'));
  EXPECT_EQ(ReportLineCount(shortened), 10);
}

TEST(ReportShortening, KeepsAFirstLineAndTheTotalsWhenTheBoundIsSpent) {
  // A bound of 5 or less still keeps the head and the last three of the 23 lines, so 19 are left
  // out.
  for (int maxLines : {-3, 0, 5}) {
    const std::string shortened = ShortenedReportText(Listing(20), maxLines, 300);
    EXPECT_EQ(shortened,
              "Between A and B, the following dates are [The first Day], \r\n"
              "[19] line(s) have been left out here: a result shows at most [300] lines.\r\n"
              "date 20\r\nTotal (20) Dates\r\n" +
                  std::string(65, '-'))
        << maxLines;
  }
}

TEST(ReportShortening, NamesTheRemovedLinesAndThePaneBound) {
  EXPECT_EQ(RemovedLinesText(12345, 40000),
            "[12345] earlier line(s) have been removed: the pane keeps at most [40000] lines.");
}
