#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ReportsInText.h"
#include "support/ChildProcess.h"
#include "support/FileText.h"
#include "support/TempPath.h"

// The program's end meets other threads in every state: killed or ended mid-raise,
// waiting for the end, raising for the first time while exit runs, raising at their own
// end, raising in a loop or created by thousands (EndingProbe.exe, built with the
// component, and EndingProbePlain.exe, whose component never starts; see EndingProbe.cpp).
// Every run is a process of its own, four at once; each ends by returning from main, by
// exit or by Halt, some from another thread. Every run ends, with the program's exit code
// (7) unless an exception no handler takes ends it; a caught exception is never reported,
// one at a thread's end exactly once. QUILLORY_PROBE_ROUNDS runs each table that many times
// (by hand, for the figures; once by default).

namespace {

// Wine's desktop process, started by the first program that needs it, would keep the
// output pipe of a child that started it open.
[[maybe_unused]] const HWND kDesktop = GetDesktopWindow();

// Only against hangs: a loaded machine may take long; an end that waits for good does not
// end at all.
constexpr DWORD kHangMs = 60000;
constexpr int kAtOnce = 4;
constexpr DWORD kProgramsExitCode = 7;

struct TProbe {
  std::string Program;
  std::string Scenario;
  std::string End;
};

struct TRun {
  TProbe Probe;
  DWORD ExitCode;
  std::string Output;
  std::string Log;
};

TRun RunProbe(const TProbe& probe, int index) {
  const std::filesystem::path folder = UniqueTempPath("probe-" + std::to_string(index));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string command = "\"" + ProgramBeside(probe.Program + ".exe") + "\" " + probe.Scenario + " " +
                              probe.End + " \"" + folder.string() + "\"";
  const TChildResult child = RunChild(command, kHangMs);
  TRun run{probe, child.ExitCode, child.Output, ReadFileText((folder / (probe.Program + ".vxf")).string())};
  std::filesystem::remove_all(folder);
  return run;
}

int Rounds() {
  const char* rounds = std::getenv("QUILLORY_PROBE_ROUNDS");
  return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : 1;
}

// Every scenario with every end, with the component and without, Rounds() times over.
std::vector<TRun> RunTable(const std::vector<std::string>& scenarios, const std::vector<std::string>& ends) {
  std::vector<TProbe> probes;
  for (int round = 0; round < Rounds(); ++round)
    for (const char* program : {"EndingProbe", "EndingProbePlain"})
      for (const std::string& scenario : scenarios)
        for (const std::string& end : ends) probes.push_back({program, scenario, end});
  std::vector<TRun> runs(probes.size());
  std::atomic<size_t> next = 0;
  std::vector<std::thread> runners;
  for (int i = 0; i < kAtOnce; ++i)
    runners.emplace_back([&] {
      for (size_t run; (run = next++) < probes.size();) runs[run] = RunProbe(probes[run], static_cast<int>(run));
    });
  for (std::thread& runner : runners) runner.join();
  return runs;
}

std::string Describe(const TRun& run) {
  return run.Probe.Program + " " + run.Probe.Scenario + " " + run.Probe.End + ": exit code " +
         std::to_string(run.ExitCode) + "\n" + run.Output;
}

bool Hung(const TRun& run) { return run.Output.find("still ran after") != std::string::npos; }

// The run-time's own message for an exception no handler takes (the component's is a report).
size_t RuntimeMessages(const TRun& run) { return Count(run.Output, std::regex("(^|\n)Exception E[A-Za-z]+ at [0-9A-F]{8}: ")); }

void ExpectNoAbnormalEnd(const TRun& run) {
  EXPECT_FALSE(Hung(run)) << Describe(run);
  EXPECT_EQ(run.Output.find("terminate called"), std::string::npos) << Describe(run);
  EXPECT_EQ(run.Output.find("Abnormal program termination"), std::string::npos) << Describe(run);
}

// Ends with the program's exit code and says nothing: every exception was caught.
void ExpectQuietEnd(const TRun& run) {
  ExpectNoAbnormalEnd(run);
  EXPECT_EQ(run.ExitCode, kProgramsExitCode) << Describe(run);
  EXPECT_EQ(run.Output, "") << Describe(run);
  EXPECT_EQ(run.Log, "") << Describe(run);
}

int FailedParts() { return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

// Checks every run and prints the figures: runs, hangs and runs that failed a check.
template <class Check>
void CheckEach(const std::vector<TRun>& runs, Check check) {
  int hung = 0, failed = 0;
  for (const TRun& run : runs) {
    const int before = FailedParts();
    check(run);
    hung += Hung(run);
    failed += FailedParts() != before;
  }
  std::printf("%zu runs: %d hung, %d failed\n", runs.size(), hung, failed);
}

const std::vector<std::string> kEnds = {"return", "exit", "halt"};
const std::vector<std::string> kEndsFromAnyThread = {"return", "exit", "halt", "exit-thread", "halt-thread"};

}  // namespace

// Nothing at the end waits for a raise: not for one whose thread was killed or ended as
// it unwound, nor for one whose unwinding waits for the end itself.
TEST(EndingProbe, EndsWhateverTheUnwindingOfOtherThreadsDoes) {
  CheckEach(RunTable({"killed", "exitthread", "waits-static", "waits-atexit"}, kEnds), ExpectQuietEnd);
}

// While exit runs the destructors, another thread's first raise of the process takes no
// lock that exit holds: caught, the program ends quietly; not caught, the run-time reports
// it once and ends the process.
TEST(EndingProbe, ARaiseWhileExitRunsTakesNoLockOfExit) {
  CheckEach(RunTable({"joins-caught", "joins-uncaught"}, kEnds), [](const TRun& run) {
    if (run.Probe.Scenario == "joins-caught") return ExpectQuietEnd(run);
    ExpectNoAbnormalEnd(run);
    EXPECT_EQ(run.ExitCode, 1u) << Describe(run);
    EXPECT_EQ(RuntimeMessages(run), 1u) << Describe(run);
    EXPECT_NE(run.Output.find(": joined"), std::string::npos) << Describe(run);
    EXPECT_EQ(run.Log, "") << Describe(run);
  });
}

// An exception no handler takes in a thread_local object's destructor (one that lets it
// out, or a fault in a noexcept one), or a fault in a TLS callback, as a thread ends:
// reported once (by the component, or by the run-time without it); the thread ends and so
// does the program, with its own exit code. The thread ends before the program does: one
// end of the program will do.
TEST(EndingProbe, AnExceptionAtAThreadsEndIsReportedOnceAndTheProgramGoesOn) {
  CheckEach(RunTable({"threadend-local", "threadend-fault", "threadend-tls"}, {"return"}), [](const TRun& run) {
    ExpectNoAbnormalEnd(run);
    EXPECT_EQ(run.ExitCode, kProgramsExitCode) << Describe(run);
    const bool component = run.Probe.Program == "EndingProbe";
    EXPECT_EQ(WholeReports(run.Output), component ? 1u : 0u) << Describe(run);
    EXPECT_EQ(WholeReports(run.Log), component ? 1u : 0u) << Describe(run);
    EXPECT_EQ(RuntimeMessages(run), component ? 0u : 1u) << Describe(run);
    const char* message = run.Probe.Scenario == "threadend-local" ? ": thread end" : ". Write of address 00000000";
    EXPECT_NE(run.Output.find(message), std::string::npos) << Describe(run);
  });
}

// Threads raising and catching in a loop, or a thread creating short threads that raise
// and catch, while the program ends from any thread: it ends quietly, with its own code.
TEST(EndingProbe, EndsQuietlyWhileOtherThreadsRaiseAndCatch) {
  CheckEach(RunTable({"loop", "spawn"}, kEndsFromAnyThread), ExpectQuietEnd);
}
