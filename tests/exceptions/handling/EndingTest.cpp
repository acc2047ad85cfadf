#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ReportsInText.h"
#include "support/ChildProcess.h"
#include "support/FileText.h"
#include "support/TempPath.h"

// Faults while a program built with the component ends, each run a process of its own
// (EndingProgram.exe, beside this test): one whole report while the component is active,
// the run-time's own message and exit code 1 once it has shut down; never a hang, the
// system's crash path or std::terminate. And a report made after a catch names its own
// raise when the heap placed its object where a handled one's lay.

namespace {

// Wine's desktop process, started by the first program that needs it, would keep the
// output pipe of a child that started it open.
[[maybe_unused]] const HWND kDesktop = GetDesktopWindow();

// A run that takes longer hangs (the machine may be loaded: this only bounds "within
// seconds").
constexpr DWORD kHangMs = 30000;

struct TRun {
  DWORD ExitCode;
  std::string Output;
  std::string Log;
};

TRun RunEnding(const std::string& arguments, const std::string& name) {
  const std::filesystem::path folder = UniqueTempPath(name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const TChildResult child =
      RunChild("\"" + ProgramBeside("EndingProgram.exe") + "\" " + arguments + " \"" + folder.string() + "\"", kHangMs);
  TRun run{child.ExitCode, child.Output, ReadFileText((folder / "EndingProgram.vxf").string())};
  std::filesystem::remove_all(folder);
  return run;
}

std::string FirstMatch(const std::string& text, const std::regex& pattern) {
  std::smatch match;
  return std::regex_search(text, match, pattern) ? match[1].str() : "<none>";
}

// The address and the procedure of the first call-stack row that names one.
const std::regex kLocatedRow("\r\n\\|([0-9A-F]{8})\\|[^|\r\n]*\\|[^|\r\n]*\\|[^|\r\n]*\\|([A-Za-z_][^| \r\n]*) *\\|");

std::string FirstLocatedProcedure(const std::string& report) {
  std::smatch row;
  return std::regex_search(report, row, kLocatedRow) ? row[2].str() : "<none>";
}

std::string FirstLocatedAddress(const std::string& report) { return FirstMatch(report, kLocatedRow); }

// The component's conversion names the module; the run-time's own does not.
const std::regex kRuntimeMessage(
    "Exception EAccessViolation at ([0-9A-F]{8}): Access violation at address \\1(?: in module "
    "'EndingProgram\\.exe')?\\. Write of address 00000000");

// Never through std::terminate's own message, Wine's crash path or a hang.
void ExpectNoAbnormalEnd(const TRun& run) {
  EXPECT_EQ(run.Output.find("terminate called"), std::string::npos) << run.Output;
  EXPECT_EQ(run.Output.find("still ran after"), std::string::npos) << run.Output;
  EXPECT_TRUE(run.ExitCode == 0 || run.ExitCode == 1) << run.ExitCode << "\n" << run.Output;
}

}  // namespace

// The component is still active when exit runs the destructors: the fault is reported in
// the thread that raised it, as any other, and ends the program.
TEST(Ending, FaultInADestructorAfterMainReturnedIsReported) {
  const TRun run = RunEnding("return", "ending-return");
  ExpectNoAbnormalEnd(run);
  EXPECT_EQ(run.ExitCode, 1u) << run.Output;
  EXPECT_EQ(WholeReports(run.Output), 1u) << run.Output;
  EXPECT_EQ(FirstLocatedProcedure(run.Output), "WriteToAddressZero") << run.Output;
  EXPECT_EQ(WholeReports(run.Log), 1u) << run.Log;
}

// Halt has shut the component down: the run-time's own message and exit code, no report.
TEST(Ending, FaultInADestructorAfterHaltEndsWithTheRuntimesMessage) {
  const TRun run = RunEnding("halt", "ending-halt");
  ExpectNoAbnormalEnd(run);
  EXPECT_EQ(run.ExitCode, 1u) << run.Output;
  EXPECT_TRUE(std::regex_search(run.Output, kRuntimeMessage)) << run.Output;
  EXPECT_EQ(WholeReports(run.Output), 0u) << run.Output;
  EXPECT_EQ(run.Log, "");
}

// A worker's fault at the moment the main thread calls Halt(0), 20 runs, 4 at once: a
// whole report with the program's exit code 0; or, once the component has shut down, the
// run-time's message with exit code 1; or nothing at all when the process ended before
// the worker ran.
TEST(Ending, FaultOfAWorkerRacingWithHaltEndsOneWayOrTheOther) {
  constexpr int kRuns = 20, kAtOnce = 4;
  std::vector<TRun> runs(kRuns);
  std::atomic<int> next = 0;
  std::vector<std::thread> runners;
  for (int i = 0; i < kAtOnce; ++i)
    runners.emplace_back([&runs, &next] {
      for (int run; (run = next++) < kRuns;) runs[run] = RunEnding("race", "ending-race-" + std::to_string(run));
    });
  for (std::thread& runner : runners) runner.join();
  int reported = 0, endedByRuntime = 0;
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    const TRun& run = runs[i];
    ExpectNoAbnormalEnd(run);
    const size_t reports = WholeReports(run.Output);
    const bool message = std::regex_search(run.Output, kRuntimeMessage);
    if (run.ExitCode == 1) {
      EXPECT_TRUE(message) << run.Output;
      EXPECT_EQ(reports, 0u) << run.Output;
      ++endedByRuntime;
    } else {
      EXPECT_FALSE(message) << run.Output;
      EXPECT_LE(reports, 1u) << run.Output;
      EXPECT_EQ(WholeReports(run.Log), reports) << run.Log;
      if (reports) {
        EXPECT_EQ(FirstLocatedProcedure(run.Output), "WriteToAddressZero") << run.Output;
      }
      reported += static_cast<int>(reports);
    }
  }
  std::printf("%d of %d runs reported the fault, %d ended by the run-time\n", reported, kRuns, endedByRuntime);
}

// A handled exception, then one of the same class raised by another procedure, whose
// object the heap placed in the first one's block: its report, made after a catch, names
// its own raise address and procedure.
constexpr int kReuseAttempts = 5;
TEST(Ending, ReportAfterACatchNamesItsOwnRaiseWhenTheHeapReusedTheObject) {
  for (const std::string thread : {"main", "worker"}) {
    SCOPED_TRACE(thread);
    // Another allocation of the process may take the block first: the run is made again.
    TRun run;
    std::vector<std::string> objects;
    for (int attempt = 0; attempt < kReuseAttempts && (objects.size() != 2 || objects[0] != objects[1]); ++attempt) {
      run = RunEnding("reuse " + thread, "ending-reuse");
      objects.clear();
      const std::regex object("object ([0-9A-F]{8})\r?\n");
      for (std::sregex_iterator it(run.Output.begin(), run.Output.end(), object), end; it != end; ++it)
        objects.push_back((*it)[1]);
    }
    ASSERT_EQ(objects.size(), 2u) << run.Output;
    ASSERT_EQ(objects[0], objects[1]) << "the heap never reused the block\n" << run.Output;
    EXPECT_EQ(run.ExitCode, 0u) << run.Output;
    EXPECT_EQ(WholeReports(run.Output), 1u) << run.Output;
    EXPECT_EQ(FirstMatch(run.Output, std::regex("2\\.6 Message +: ([^\r\n]*)\r\n")), "reported.") << run.Output;
    EXPECT_EQ(FirstLocatedProcedure(run.Output), "RaiseReportedProbe") << run.Output;
    EXPECT_EQ(FirstMatch(run.Output, std::regex("2\\.2 Address +: ([0-9A-F]{8})\r\n")), FirstLocatedAddress(run.Output))
        << run.Output;
  }
}
