#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempPath.h"

// Raises as a program and a library built with the component meet them (RaiseProbeProgram.exe,
// RaiseProbePlain.exe without an option block, and RaiseProbeLibrary.dll, beside this test),
// each run a fresh process, four at once: the report names each raise's own call stack
// and registers, and loading and freeing the library reports nothing.

namespace {

// Wine's desktop process, started by the first program that needs it, would keep the
// output pipe of a child that started it open.
[[maybe_unused]] const HWND kDesktop = GetDesktopWindow();

// A run that takes longer hangs (only a bound against hangs, on a loaded machine).
constexpr DWORD kHangMs = 60000;
constexpr int kAtOnce = 4;

struct TProbe {
  std::string Program;
  std::string Arguments;
};

// Runs the probes, each in its own process with a log folder of its own, kAtOnce at a time.
std::vector<TChildResult> RunAtOnce(const std::vector<TProbe>& probes) {
  std::vector<TChildResult> results(probes.size());
  for (size_t first = 0; first < probes.size(); first += kAtOnce) {
    std::vector<std::thread> running;
    for (size_t i = first; i < probes.size() && i < first + kAtOnce; ++i)
      running.emplace_back([&probes, &results, i] {
        const std::filesystem::path folder = UniqueTempPath("raise-probe-" + std::to_string(i));
        std::filesystem::create_directories(folder);
        results[i] = RunChild("\"" + ProgramBeside(probes[i].Program) + "\" " + probes[i].Arguments + " \"" +
                                  folder.string() + "\"",
                              kHangMs);
        std::filesystem::remove_all(folder);
      });
    for (std::thread& thread : running) thread.join();
  }
  return results;
}

std::vector<TProbe> Repeated(const std::vector<TProbe>& probes, int times) {
  std::vector<TProbe> all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), probes.begin(), probes.end());
  return all;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string FirstMatch(const std::string& text, const std::regex& pattern) {
  std::smatch match;
  return std::regex_search(text, match, pattern) ? match[1].str() : "<none>";
}

// The call-stack rows of the raising thread: between the rules below its caption and
// below its last row.
std::string RaisingThreadRows(const std::string& report) {
  const size_t caption = report.find("|*Exception Thread");
  const size_t start = report.find("\r\n|--", caption);
  if (caption == std::string::npos || start == std::string::npos) return {};
  const size_t end = report.find("\r\n|--", start + 1);
  return report.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// How many call-stack rows name the procedure.
size_t RowsNaming(const std::string& rows, const std::string& procedure) {
  const std::regex row("\\|" + procedure + " *\\|");
  return std::distance(std::sregex_iterator(rows.begin(), rows.end(), row), std::sregex_iterator());
}

// The procedure of the first call-stack row that names one.
std::string FirstLocatedProcedure(const std::string& report) {
  static const std::regex row("\r\n\\|[0-9A-F]{8}\\|[^|\r\n]*\\|[^|\r\n]*\\|[^|\r\n]*\\|([A-Za-z_][^| \r\n]*) *\\|");
  return FirstMatch(report, row);
}

std::string Describe(const TProbe& probe, const TChildResult& result) {
  return probe.Program + " " + probe.Arguments + " (exit code " + std::to_string(result.ExitCode) + ")\n" +
         result.Output;
}

}  // namespace

// The library raises an exception and catches it, then raises another whose object the
// heap places in the first one's block: the report's call stack is the second raise's,
// whether the program's component reports it or, the program carrying none, the library's.
TEST(RaiseProbe, ALibrarysRaiseAfterACatchIsReportedWithItsOwnCallStack) {
  const std::vector<TProbe> probes = Repeated({{"RaiseProbeProgram.exe", "reuse"}, {"RaiseProbePlain.exe", "reuse"}}, 2);
  const std::vector<TChildResult> results = RunAtOnce(probes);
  int reused = 0;
  for (size_t i = 0; i < probes.size(); ++i) {
    const TChildResult& result = results[i];
    SCOPED_TRACE(Describe(probes[i], result));
    const std::string handled = FirstMatch(result.Output, std::regex("object ([0-9A-F]{8}) handled"));
    reused += handled == FirstMatch(result.Output, std::regex("object ([0-9A-F]{8}) reported"));
    EXPECT_EQ(result.ExitCode, 0u);
    EXPECT_NE(result.Output.find("done"), std::string::npos);
    EXPECT_EQ(Count(result.Output, "2.5 Type"), 1u);
    EXPECT_EQ(FirstMatch(result.Output, std::regex("2\\.6 Message +: ([^\r\n]*)\r\n")), "reported.");
    EXPECT_EQ(FirstLocatedProcedure(result.Output), "RaiseReportedProbe");
    const std::string rows = RaisingThreadRows(result.Output);
    EXPECT_GT(RowsNaming(rows, "RaiseAfterACatch"), 0u);
    EXPECT_EQ(RowsNaming(rows, "RaiseHandledProbe"), 0u);
  }
  // Wine's heap gives a freed block to the next request of its size.
  EXPECT_GT(reused, 0) << "the heap never placed the second object in the first one's block";
}

// `throw;` in a catch block, right away or after the block raised and caught another
// exception, in the program's main thread or a library's thread (the library's own
// component reporting when the program carries none): the report carries the registers
// of the exception's first raise and the call stack of the rethrow. Reported after the
// program caught it, the call stack is the first raise's, from the copy of its stack.
TEST(RaiseProbe, ARethrowCarriesTheFirstRaisesRegistersAlsoAfterAnInnerCatch) {
  const struct {
    TProbe Probe;
    const char* FirstProcedure;
    const char* Rethrower;
    DWORD ExitCode;  // the main thread's unhandled exception ends the program
  } cases[] = {
      {{"RaiseProbeProgram.exe", "rethrow program"}, "RethrowOnly", "RethrowOnly", 1},
      {{"RaiseProbeProgram.exe", "nested program"}, "RethrowAfterInnerCatch", "RethrowAfterInnerCatch", 1},
      {{"RaiseProbeProgram.exe", "rethrow caught"}, "RaiseOuterProbe", "RethrowOnly", 0},
      {{"RaiseProbeProgram.exe", "nested caught"}, "RaiseOuterProbe", "RethrowAfterInnerCatch", 0},
      {{"RaiseProbeProgram.exe", "rethrow library"}, "RethrowOnly", "RethrowOnly", 0},
      {{"RaiseProbeProgram.exe", "nested library"}, "RethrowAfterInnerCatch", "RethrowAfterInnerCatch", 0},
      {{"RaiseProbePlain.exe", "nested library"}, "RethrowAfterInnerCatch", "RethrowAfterInnerCatch", 0},
  };
  std::vector<TProbe> probes;
  for (const auto& c : cases) probes.push_back(c.Probe);
  const std::vector<TChildResult> results = RunAtOnce(Repeated(probes, 2));
  for (size_t i = 0; i < results.size(); ++i) {
    const auto& c = cases[i % std::size(cases)];
    const TChildResult& result = results[i];
    SCOPED_TRACE(Describe(c.Probe, result));
    EXPECT_EQ(result.ExitCode, c.ExitCode);
    EXPECT_EQ(Count(result.Output, "2.5 Type"), 1u);
    EXPECT_EQ(FirstMatch(result.Output, std::regex("2\\.6 Message +: ([^\r\n]*)\r\n")), "outer.");
    EXPECT_EQ(FirstLocatedProcedure(result.Output), c.FirstProcedure);
    const std::string rows = RaisingThreadRows(result.Output);
    EXPECT_GT(RowsNaming(rows, c.Rethrower), 0u);
    // The first row comes from the raise address; the first raise's frame, from its stack.
    if (c.FirstProcedure == std::string("RaiseOuterProbe")) {
      EXPECT_GE(RowsNaming(rows, "RaiseOuterProbe"), 2u);
    }
    const std::string raisedAt = FirstMatch(result.Output, std::regex("outer raised at ([0-9A-F]{8})"));
    EXPECT_NE(raisedAt, "<none>");
    EXPECT_EQ(FirstMatch(result.Output, std::regex("EIP: ([0-9A-F]{8})")), raisedAt);
  }
}

// A library built with the component loaded and freed again, also many times in a row
// and from a thread of the program, with and without the program's component: nothing
// runs in the freed library, nothing is reported.
TEST(RaiseProbe, LoadingAndFreeingALibraryBuiltWithTheComponentReportsNothing) {
  const std::vector<TProbe> probes = {
      {"RaiseProbeProgram.exe", "loadfree 3"},       {"RaiseProbePlain.exe", "loadfree 3"},
      {"RaiseProbeProgram.exe", "threadloadfree 3"}, {"RaiseProbePlain.exe", "threadloadfree 3"},
      {"RaiseProbeProgram.exe", "quickloadfree 20"}, {"RaiseProbePlain.exe", "quickloadfree 20"},
  };
  const std::vector<TChildResult> results = RunAtOnce(Repeated(probes, 2));
  for (size_t i = 0; i < results.size(); ++i) {
    const TChildResult& result = results[i];
    SCOPED_TRACE(Describe(probes[i % probes.size()], result));
    EXPECT_EQ(result.ExitCode, 0u);
    EXPECT_NE(result.Output.find("done"), std::string::npos);
    EXPECT_EQ(result.Output.find("2.5 Type"), std::string::npos);
    EXPECT_EQ(result.Output.find("threads still run"), std::string::npos);
  }
}
