/*
 * Tests that BuildLogText composes the full report from TReportFixture's made-up inputs. It covers
 * the golden text, switched-off sections, hidden items, column widths, and a missing stack. The
 * composed text is read back from LastReportText and the section globals that composition fills.
 * TFailingFixture makes one chosen source throw, so the step that TReportInputs::CurrentStep
 * points at can be checked after the exception leaves BuildLogText.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "ReportFixture.h"
#include "io/StringList.h"
#include "reports/ReportTexts.h"
#include "support/FileText.h"

namespace {

// Always keeps the text after the last CRLF, so text ending in CRLF yields a final empty line.
// This means trailing lines count in comparisons.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

std::string Compose(TReportFixture& fixture) {
  BuildLogText(fixture.Inputs(), fixture);
  return LastReportText;
}

// The lines of the call-stack table, from its title to its closing dash line.
std::vector<std::string> CallStackTable(const std::string& report) {
  // Collects from the title line up to, but not including, the first empty line. Returns nothing
  // if the title is absent.
  const std::vector<std::string> lines = Lines(report);
  std::vector<std::string> table;
  bool inside = false;
  for (const std::string& line : lines) {
    if (line == "Call Stack Information:") inside = true;
    if (inside && line.empty()) break;
    if (inside) table.push_back(line);
  }
  return table;
}

// The fixture with one source that fails: an item's value, the thread registry or the
// machine sections.
class TFailingFixture : public TReportFixture {
 public:
  std::string failingItem;  // "H.I"
  bool failingThreads = false;
  bool failingMachine = false;

  std::string GeneralValue(int header, int item) override {
    // The key is built as "header.item", e.g. header 2, item 6 gives "2.6".
    if (failingItem == std::to_string(header) + "." + std::to_string(item)) throw std::runtime_error("item");
    return TReportFixture::GeneralValue(header, item);
  }
  TThreadCaptionInfo ThreadInfo(uint32_t threadID) override {
    if (failingThreads) throw std::runtime_error("threads");
    return TReportFixture::ThreadInfo(threadID);
  }
  TMachineSections MachineSections() override {
    if (failingMachine) throw std::runtime_error("machine");
    return TReportFixture::MachineSections();
  }
};

}  // namespace

// The step number left behind when a source fails is the one the handling's
// internal-failure report names: each item of the general part has its own.
TEST(ReportComposition, AFailingSourceLeavesItsStepNumber) {
  struct TCase {
    std::string item;
    bool threads, machine;
    int step;
  };
  // Each case makes one source throw. The expected number is what *CurrentStep holds when the
  // exception leaves BuildLogText.
  const TCase cases[] = {
      {"1.1", false, false, 702201}, {"2.6", false, false, 702212}, {"3.4", false, false, 702220},
      {"3.5", false, false, 702221}, {"5.11", false, false, 702236}, {"7.6", false, false, 702247},
      {"", false, true, 7023},       {"", true, false, 7030},
  };
  for (const TCase& test : cases) {
    TFailingFixture fixture;
    fixture.failingItem = test.item;
    fixture.failingThreads = test.threads;
    fixture.failingMachine = test.machine;
    TReportInputs inputs = fixture.Inputs();
    // Starts at 0, so a step that was never written would show as 0.
    int step = 0;
    inputs.CurrentStep = &step;
    EXPECT_THROW(BuildLogText(inputs, fixture), std::runtime_error) << test.item;
    EXPECT_EQ(step, test.step) << test.item;
  }
}

// The fixture's report, checked line by line against a text written out by hand.
TEST(ReportComposition, FixtureReportMatchesTheGoldenText) {
  TReportFixture fixture;
  const std::string report = Compose(fixture);
  const std::vector<std::string> expected = Lines(ReadFileText(REPORT_FIXTURES "/golden-report.txt"));
  const std::vector<std::string> actual = Lines(report);
  // Runs to the longer of the two texts and fills the gaps with "<missing>", so an extra or absent
  // line fails at its own line number. ASSERT stops at the first difference.
  for (size_t i = 0; i < std::max(expected.size(), actual.size()); ++i)
    ASSERT_EQ(i < actual.size() ? actual[i] : "<missing>", i < expected.size() ? expected[i] : "<missing>")
        << "line " << i + 1;
  // Composition also fills SentReportText with the same text and GeneralSectionText with the
  // report's opening part. It copies the fixture's machine sections unchanged into
  // AssemblerTitleText and CPUSectionText.
  EXPECT_EQ(SentReportText, report);
  EXPECT_EQ(report.substr(0, GeneralSectionText.size()), GeneralSectionText);
  EXPECT_EQ(AssemblerTitleText, fixture.machine.AssemblerTitle);
  EXPECT_EQ(CPUSectionText, fixture.machine.CPU);
}

TEST(ReportComposition, SwitchedOffSectionsLeaveTheirTitlesInOrder) {
  TReportFixture fixture;
  // Log options 0 switch the sections off. Their titles and underlines still close the report, in
  // the order modules, processes, assembler, registers. The assembler body is empty and the call
  // stack is still present.
  fixture.options->SetLogOptions(0);
  const std::string report = Compose(fixture);
  const std::string tail =
      "Modules Information:\r\n--------------------\r\n\r\n"
      "Processes Information:\r\n----------------------\r\n\r\n"
      "Assembler Information:\r\n----------------------\r\n\r\n"
      "Registers:\r\n----------\r\n\r\n";
  ASSERT_GE(report.size(), tail.size());
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  EXPECT_EQ(AssemblerSectionText, "");
  EXPECT_NE(report.find("Call Stack Information:"), std::string::npos);
}

TEST(ReportComposition, HiddenItemsKeepTheNumbersOfTheOthers) {
  TReportFixture fixture;
  TReportFields fields = fixture.options->ReportFields();
  // Hidden fields leave gaps in the numbering rather than renumbering: no 2.7 and no 3.4 appear,
  // while 2.8 and 3.5 keep their numbers.
  fields.reset(12);  // the bug id
  fields.reset(20);  // Company, listed before Privileges
  fixture.options->SetReportFields(fields);
  const std::string general = (Compose(fixture), GeneralSectionText);
  EXPECT_EQ(general.find("  2.7 "), std::string::npos);
  EXPECT_NE(general.find("Fourth.\r\n  2.8 Count         : 1\r\n"), std::string::npos);
  EXPECT_EQ(general.find("  3.4 "), std::string::npos);
  EXPECT_NE(general.find("  3.5 Privileges: SeShutdownPrivilege"), std::string::npos);
}

TEST(ReportComposition, ActiveControlsOnlyOutsideWebAndConsolePrograms) {
  TReportFixture fixture;
  // When active controls are not allowed, the Active Controls section and every "4." item are left
  // out, and the Computer section still appears.
  fixture.activeControlsAllowed = false;
  const std::string general = (Compose(fixture), GeneralSectionText);
  EXPECT_EQ(general.find("Active Controls:"), std::string::npos);
  EXPECT_NE(general.find("Computer:\r\n"), std::string::npos);
  EXPECT_EQ(general.find("  4."), std::string::npos);
}

TEST(ReportComposition, TableColumnsFollowTheTextsInUse) {
  TReportFixture fixture;
  fixture.options->SetCustomizedText(92, "Adr");  // still 8 wide: addresses have 8 digits
  fixture.options->SetCustomizedText(97, "Source line number");
  // A caption of 200 characters, longer than any column.
  fixture.options->SetCustomizedText(99, std::string(200, 'E'));  // a caption wider than the table
  const std::vector<std::string> table = CallStackTable(Compose(fixture));
  ASSERT_GT(table.size(), 5u);
  EXPECT_EQ(table[2].substr(0, 10), "|Adr     |");
  EXPECT_NE(table[2].find("|Source line number"), std::string::npos);
  // Every row, border and header must have the same width as the first border line.
  for (size_t i = 1; i < table.size(); ++i) EXPECT_EQ(table[i].size(), table[1].size()) << table[i];
  // The row after the second border starts with the marker '*' and the wide text.
  EXPECT_EQ(table[4].substr(0, 3), "|*E");
}

TEST(ReportComposition, WithoutAStackTheTableIsEmpty) {
  TReportFixture fixture;
  TReportInputs inputs = fixture.Inputs();
  // With no stack, the table is just title, border, header, border and a closing border equal to
  // the first. The step counter ends at 7040.
  inputs.Stack = nullptr;
  int step = 0;
  inputs.CurrentStep = &step;
  BuildLogText(inputs, fixture);
  const std::vector<std::string> table = CallStackTable(LastReportText);
  ASSERT_EQ(table.size(), 5u);
  EXPECT_EQ(table[4], table[1]);
  EXPECT_EQ(table[2], "|Address |Module|Unit|Class|Procedure/Method|Line|");
  EXPECT_EQ(step, 7040);
}
