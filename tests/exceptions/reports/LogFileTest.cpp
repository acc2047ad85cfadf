/*
 * Checks that the log file keeps reports exact across save and load, edits single items in place,
 * and skips content that is not a report. ThreeReports composes reports with a TReportFixture and
 * BuildLogText, and SavedLog writes them through TLogFile::AddReport and Save. ExpectReports then
 * compares what a loaded log holds. Each report read back ends in three CR LF pairs, and each
 * saved one is followed by four, so the tests append these to the texts BuildLogText produced.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "ReportFixture.h"
#include "options/TextHelpers.h"
#include "reports/LogFile.h"
#include "reports/ReportTexts.h"
#include "support/FileText.h"
#include "support/TempPath.h"

namespace {

// A unique temporary path with any leftover file removed, so the log starts with no content.
std::string TempLogName(const char* name) {
  const std::string path = UniqueTempPath(name).string();
  std::remove(path.c_str());
  return path;
}

// Three reports that end differently: all sections (one line break at the end),
// switched-off sections (an empty line at the end) and an unreadable fault address (an
// empty assembler listing, so four line breaks inside the report).
std::vector<std::string> ThreeReports() {
  std::vector<std::string> reports;
  TReportFixture fixture;
  BuildLogText(fixture.Inputs(), fixture);
  reports.push_back(LastReportText);
  fixture.options->SetLogOptions(0);
  BuildLogText(fixture.Inputs(), fixture);
  reports.push_back(LastReportText);
  fixture.options->SetLogOptions(0x30);
  // The message carries ": " inside its value; FieldsAreFoundByNumberAndValue checks that it is
  // still read as one value.
  fixture.machine = {"", "", "Registers:\r\n---\r\nEAX: 00000000\r\n"};
  fixture.values["2.6"] = "Another: message";
  BuildLogText(fixture.Inputs(), fixture);
  reports.push_back(LastReportText);
  return reports;
}

// The maximum of 32 is far above three reports, so none are dropped when adding.
std::string SavedLog(const std::string& path, const std::vector<std::string>& reports) {
  TLogFile log(path, false);
  for (const std::string& report : reports) log.AddReport(report, 32);
  log.Save();
  return ReadFileText(path);
}

void ExpectReports(const TLogFile& log, const std::vector<std::string>& reports) {
  ASSERT_EQ(log.Count(), static_cast<int>(reports.size()));
  // Every report read back must be the composed text plus three CR LF pairs.
  for (int i = 0; i < log.Count(); ++i) EXPECT_EQ(log.Report(i), reports[static_cast<size_t>(i)] + "\r\n\r\n\r\n") << i;
}

// A short text the log loads as a report: version line, empty line, a titled block with its dash
// line, and a row between bars.
std::string MinimalReport(int number) { return "Veltrix 6.0.3\r\n\r\nR" + std::to_string(number) + "\r\n-\r\n|x|"; }

}  // namespace

TEST(LogFile, SaveAndLoadCyclesKeepEveryReportAsItWas) {
  const std::vector<std::string> reports = ThreeReports();
  const std::string path = TempLogName("cycles.vxf");
  const std::string first = SavedLog(path, reports);
  // Each load-and-save round must give back the first file byte for byte.
  for (int cycle = 0; cycle < 3; ++cycle) {
    TLogFile log(path, false);
    ExpectReports(log, reports);
    EXPECT_EQ(log.GetReportVersion(2), "6.0.3");
    log.Save();
    EXPECT_EQ(ReadFileText(path), first);
  }
  // The file is each report followed by four CR LF pairs, with nothing before the first.
  EXPECT_EQ(first, reports[0] + "\r\n\r\n\r\n\r\n" + reports[1] + "\r\n\r\n\r\n\r\n" + reports[2] + "\r\n\r\n\r\n\r\n");
}

TEST(LogFile, ACountRaisedInAnEarlierReportLeavesTheOthersAlone) {
  const std::vector<std::string> reports = ThreeReports();
  const std::string path = TempLogName("count.vxf");
  SavedLog(path, reports);
  // Count 2, then 3, each in its own load-save round; only report 0's item 2.8 may change.
  for (int count = 2; count <= 3; ++count) {
    TLogFile log(path, false);
    log.SetFieldValue("2.8", std::to_string(count), 0, "Count");
    log.Save();
  }
  TLogFile log(path, true);
  ASSERT_EQ(log.Count(), 3);
  EXPECT_EQ(log.GetFieldValue("2.8", 0), "3");
  EXPECT_EQ(log.GetFieldValue("2.9", 0), "New");
  EXPECT_EQ(log.GetFieldValue("2.10", 0), "");
  EXPECT_EQ(log.GetFieldValue("2.7", 0), "1A2B3C4D-5E6F7A8B");
  std::string raised = reports[0];
  // 23 is the length of the whole "  2.8 Count         : 1" line text, so only its digit changes.
  raised.replace(raised.find("  2.8 Count         : 1"), 23, "  2.8 Count         : 3");
  EXPECT_EQ(log.Report(0), raised + "\r\n\r\n\r\n");
  EXPECT_EQ(log.Report(1), reports[1] + "\r\n\r\n\r\n");
  EXPECT_EQ(log.Report(2), reports[2] + "\r\n\r\n\r\n");
}

TEST(LogFile, ACopyWithBareLineFeedsLoadsTheSameReports) {
  const std::vector<std::string> reports = ThreeReports();
  const std::string path = TempLogName("crlf.vxf");
  const std::string bare = TempLogName("lf.vxf");
  // The same file with every CR LF turned into LF.
  WriteFileText(bare, ReplaceAll(SavedLog(path, reports), "\r\n", "\n"));
  ExpectReports(TLogFile(bare, true), reports);
}

// A message's line breaks, whatever their form, are written as the log's multi-line
// rule says: the report stays whole, the items after the message keep their place, and
// the message reads back as its CR LF form does.
TEST(LogFile, AMessageWithBareLineBreaksKeepsTheReportWhole) {
  // Each pattern has "@" turned into bare LF or bare CR, and is compared with the same message
  // using CR LF.
  for (const std::string breaks : {"\n", "\r"}) {
    for (const std::string message : {"first line@@second line", "@@@@Veltrix 6.0.3", "a@b@@", "a@\r\n@b"}) {
      TReportFixture fixture;
      fixture.values["2.6"] = ReplaceAll(message, "@", breaks);
      BuildLogText(fixture.Inputs(), fixture);
      const std::string report = LastReportText;
      fixture.values["2.6"] = ReplaceAll(message, "@", "\r\n");
      BuildLogText(fixture.Inputs(), fixture);
      const std::string crlfReport = LastReportText;
      const std::string path = TempLogName("breaks.vxf");
      // Both reports go in one log; a count of 2 shows no message line, not even one that reads
      // like a version line, was taken as the start of another report.
      SavedLog(path, {report, crlfReport});
      TLogFile log(path, true);
      ASSERT_EQ(log.Count(), 2) << message;
      // The report written with bare breaks reads back equal to the CR LF one.
      EXPECT_EQ(log.Report(0), crlfReport + "\r\n\r\n\r\n") << message;
      EXPECT_EQ(log.GetFieldValue("2.6", 0), log.GetFieldValue("2.6", 1)) << message;
      EXPECT_EQ(log.GetFieldValue("2.7", 0), "1A2B3C4D-5E6F7A8B") << message;
      // The section after the message still follows after a single empty line.
      EXPECT_NE(report.find("\r\n\r\nUser:\r\n"), std::string::npos) << report;
    }
  }
}

TEST(LogFile, DamagedOrForeignContentLoadsWhatIsThere) {
  const std::string path = TempLogName("damaged.vxf");
  // Five bytes with no report in them load as an empty log.
  WriteFileText(path, "12345");
  EXPECT_EQ(TLogFile(path, true).Count(), 0);

  // Leading breaks are skipped. Text after a report that is not itself a report stays part of that
  // report, as the first expected entry shows.
  WriteFileText(path, "\r\n\r\n\r\n\r\n" + MinimalReport(1) + "\r\n\r\n\r\n\r\nnot a report\r\n\r\n\r\n\r\n" + MinimalReport(2));
  TLogFile log(path, false);
  ExpectReports(log, {MinimalReport(1) + "\r\n\r\n\r\n\r\nnot a report", MinimalReport(2)});

  // Text before the first report and a "Veltrix 1" block with no table are dropped, and Save
  // writes only what was kept.
  WriteFileText(path, "just text\r\n\r\n\r\n\r\n" + MinimalReport(3) + "\r\n\r\n\r\n\r\nVeltrix 1\r\nno table\r\n\r\n\r\n");
  TLogFile mixed(path, false);
  ExpectReports(mixed, {MinimalReport(3)});
  mixed.Save();
  EXPECT_EQ(ReadFileText(path), MinimalReport(3) + "\r\n\r\n\r\n\r\n");
}

TEST(LogFile, AddReportKeepsAtMostTheMaximum) {
  TLogFile log(TempLogName("maximum.vxf"), false);
  // A maximum of -1 lets the log grow past 32, here to 33 reports.
  for (int i = 0; i < 32; ++i) log.AddReport(MinimalReport(i), -1);
  log.AddReport(MinimalReport(32), -1);
  EXPECT_EQ(log.Count(), 33);
  // Adding a 34th report with maximum 32 drops the two oldest, so MinimalReport(2) comes first and
  // MinimalReport(33) last.
  log.AddReport(MinimalReport(33), 32);
  ASSERT_EQ(log.Count(), 32);
  EXPECT_EQ(log.Report(0), MinimalReport(2) + "\r\n\r\n\r\n");
  EXPECT_EQ(log.Report(31), MinimalReport(33) + "\r\n\r\n\r\n");
}

TEST(LogFile, FieldsAreFoundByNumberAndValue) {
  const std::vector<std::string> reports = ThreeReports();
  TLogFile log(TempLogName("fields.vxf"), false);
  for (const std::string& report : reports) log.AddReport(report, 32);
  // The ID shared by all three reports is found at index 2, so the search starts from the newest.
  // A value that is only a prefix finds nothing (-1).
  EXPECT_EQ(log.FindField({"2.7"}, {"1A2B3C4D-5E6F7A8B"}), 2);
  EXPECT_EQ(log.FindField({"2.7"}, {"1A2B3C4D"}), -1);
  EXPECT_EQ(log.FindField({"2.5", "2.6"}, {"nothing", "'x' is not a valid date: use d/m/y.\r\nSecond line\r\n\r\nFourth."}), 1);
  EXPECT_EQ(log.GetFieldValue("2.6", 0), "'x' is not a valid date: use d/m/y.\r\nSecond line\r\n\r\nFourth.");
  EXPECT_EQ(log.GetFieldValue("2.6", 2), "Another: message");
  // Item 3.5 spans two lines and comes back joined by CR LF.
  EXPECT_EQ(log.GetFieldValue("3.5", 0), "SeShutdownPrivilege             - OFF\r\nSeChangeNotifyPrivilege         - ON");
  // An absent item number, or an index past the last report, gives empty text.
  EXPECT_EQ(log.GetFieldValue("9.1", 0), "");
  EXPECT_EQ(log.GetFieldValue("2.6", 3), "");

  // Setting a two-line value leaves the following item 2.7 readable as before.
  log.SetFieldValue("2.6", "New: text\r\nwith two lines", 0, "Message");
  EXPECT_EQ(log.GetFieldValue("2.6", 0), "New: text\r\nwith two lines");
  EXPECT_EQ(log.GetFieldValue("2.7", 0), "1A2B3C4D-5E6F7A8B");
}

TEST(LogFile, AMissingFieldJoinsTheEndOfItsBlock) {
  TReportFixture fixture;
  TReportFields fields = fixture.options->ReportFields();
  fields.reset(13);  // no count
  fields.reset(15);  // no note
  fixture.options->SetReportFields(fields);
  BuildLogText(fixture.Inputs(), fixture);
  TLogFile log(TempLogName("missing.vxf"), false);
  log.AddReport(LastReportText, 32);
  // Item 2.8 was hidden, so setting it appends it at the end of its block after 2.9, before the
  // empty line. Item 8.1 has no block, so nothing is added.
  log.SetFieldValue("2.8", "2", 0, "Count");
  log.SetFieldValue("8.1", "x", 0, "Nowhere");
  EXPECT_NE(log.Report(0).find("  2.9 Status        : New\r\n  2.8 Count         : 2\r\n\r\nUser:"), std::string::npos);
  EXPECT_EQ(log.GetFieldValue("2.8", 0), "2");
  EXPECT_EQ(log.GetFieldValue("8.1", 0), "");
}
