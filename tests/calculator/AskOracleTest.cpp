/*
 * Writes every query to a temporary file and runs the Python oracle on it through a pipe. Each
 * line the oracle prints is then compared with the dates FindAskDates finds for the same query,
 * joined the same way.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AskCalculator.h"
#include "Calendar.h"
#include "rt/FormatDateTime.h"
#include "support/TempPath.h"

// Compares the Ask calculator's dates with those of Python's calendar module for every
// instance and week mask, monthly and yearly, including ranges that reach both ends of
// the calendar.
namespace {

std::string Iso(TDateTime d) { return FormatDateTime("yyyy-mm-dd", d); }

std::string Joined(const std::vector<TDateTime>& dates) {
  std::string text;
  // Dates are space-separated with no trailing space, so an empty result gives an empty string to
  // match an empty oracle line.
  for (TDateTime d : dates) text += (text.empty() ? "" : " ") + Iso(d);
  return text;
}

std::vector<TAskQuery> Queries() {
  std::vector<TAskQuery> queries;
  for (int instance = 1; instance <= 5; ++instance)
    for (uint8_t mask : WeekMaskTable) {
      queries.push_back({instance, mask, 1, false, MakeDate(1999, 3, 17), MakeDate(2031, 2, 9)});
      // The yearly month is spread from the instance and mask: instance 1 with mask 127 gives 1 +
      // 134 % 12 = 3, March.
      queries.push_back({instance, mask, 1 + (instance * 7 + mask) % 12, true, MakeDate(1580, 1, 1),
                         MakeDate(2100, 12, 31)});
    }
  queries.push_back({5, 64, 1, false, MakeDate(1, 1, 1), MakeDate(9999, 12, 31)});
  queries.push_back({2, 65, 12, true, MakeDate(1, 1, 1), MakeDate(9999, 12, 31)});
  return queries;
}

}  // namespace

TEST(AskOracle, DatesAgreeWithPythonsCalendar) {
  const std::vector<TAskQuery> queries = Queries();
  const std::string input = UniqueTempPath("ask_oracle_queries.txt").string();
  {
    std::ofstream out(input);
    // Monthly queries send month 0, so the oracle has no month to apply.
    for (const TAskQuery& q : queries)
      out << q.Instance << ' ' << int(q.WeekMask) << ' ' << (q.Yearly ? q.Month : 0) << ' ' << Iso(q.From) << ' '
          << Iso(q.To) << '\n';
  }
  const std::string command = std::string(PYTHON3) + " " + ASK_ORACLE + " < " + input;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  std::string output;
  char buffer[65536];
  // The whole output is read before pclose, and a nonzero exit status of the oracle fails the
  // test.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ASSERT_EQ(0, pclose(pipe));
  std::remove(input.c_str());

  std::istringstream lines(output);
  std::string expected;
  for (const TAskQuery& q : queries) {
    // The oracle answers one line per query in the order written; a short output stops the test
    // instead of comparing against absent lines.
    ASSERT_TRUE(std::getline(lines, expected));
    const std::string actual = Joined(FindAskDates(q));
    // Only 400 characters of each side are shown because the whole-calendar queries yield many
    // thousands of dates.
    EXPECT_TRUE(expected == actual) << "instance " << q.Instance << ", mask " << int(q.WeekMask) << ", month "
                                    << (q.Yearly ? q.Month : 0) << ", from " << Iso(q.From) << " to " << Iso(q.To)
                                    << "\n  expected " << expected.substr(0, 400) << "\n  actual   "
                                    << actual.substr(0, 400);
  }
}
