/*
 * Tests the module table, which runs registered initialisers in registration order and finalisers
 * in reverse. Templated Init and Done append "+id" and "-id" to a shared trace that the fixture
 * clears. Cases cover modules without procedures, finalising twice, moving a finaliser to just
 * before the first module's, doing so from inside an initialiser, which thread counts as running
 * the table, and how failing procedures become EModuleError.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "rt/ModuleTable.h"

namespace {

std::string trace;

template <char Id>
void Init() {
  trace += '+';
  trace += Id;
}
template <char Id>
void Done() {
  trace += '-';
  trace += Id;
}
void FailInit() { throw std::runtime_error("no configuration"); }
void FailDone() { throw std::runtime_error("disk gone"); }

struct ModuleTable : ::testing::Test {
  void SetUp() override { trace.clear(); }
  TModuleTable table;
  void AddFive() {
    table.Add("Core", Init<'a'>, Done<'a'>);
    table.Add("Utils", Init<'b'>, Done<'b'>);
    table.Add("Leaks", Init<'c'>, Done<'c'>);
    // Null procedures are skipped, so no 'd' appears in the trace.
    table.Add("NoProcs", nullptr, nullptr);
    table.Add("Main", Init<'e'>, Done<'e'>);
  }
};

}  // namespace

TEST_F(ModuleTable, InitialisesInOrderAndFinalisesInReverse) {
  AddFive();
  table.Initialize();
  table.Finalize();
  EXPECT_EQ("+a+b+c+e-e-c-b-a", trace);
  table.Finalize();
  EXPECT_EQ("+a+b+c+e-e-c-b-a", trace) << "a finaliser runs once";
}

TEST_F(ModuleTable, MovedFinaliserRunsAfterAllButTheFirstModule) {
  struct Case {
    const char* moved;
    const char* finalisation;
  };
  // The moved finaliser leaves its reverse-order place and runs just before the first module's.
  // Moving "Leaks" turns -e-c-b-a into -e-b-c-a.
  for (Case c : {Case{"Leaks", "-e-b-c-a"}, Case{"Utils", "-e-c-b-a"}, Case{"Main", "-c-b-e-a"}}) {
    TModuleTable table;
    table.Add("Core", Init<'a'>, Done<'a'>);
    table.Add("Utils", Init<'b'>, Done<'b'>);
    table.Add("Leaks", Init<'c'>, Done<'c'>);
    table.Add("Main", Init<'e'>, Done<'e'>);
    table.Initialize();
    table.MoveFinalizerLate(c.moved);
    trace.clear();
    table.Finalize();
    EXPECT_EQ(c.finalisation, trace) << c.moved;
  }
}

// The exception component moves the leak detector's finaliser from its own initialiser,
// while the table is still being run.
TModuleTable* tableBeingRun;
void MoveLeaksFromInitialiser() {
  EXPECT_TRUE(tableBeingRun->IsInitializing());
  // The move happens while Initialize is still looping, and the later modules still initialise.
  tableBeingRun->MoveFinalizerLate("Leaks");
}

TEST_F(ModuleTable, AModuleInitialiserMayMoveAFinaliser) {
  table.Add("Core", Init<'a'>, Done<'a'>);
  table.Add("Leaks", Init<'c'>, Done<'c'>);
  table.Add("Component", MoveLeaksFromInitialiser, Done<'x'>);
  table.Add("Main", Init<'e'>, Done<'e'>);
  tableBeingRun = &table;
  table.Initialize();
  EXPECT_FALSE(table.IsInitializing());
  table.Finalize();
  // Component's initialiser traces nothing, but its finaliser adds "-x", ahead of the moved
  // "Leaks".
  EXPECT_EQ("+a+c+e-e-x-c-a", trace);
}

// The exception component takes the table's own handler around an initialiser or a
// finaliser for no handler of the program's, but only for the thread that runs the table:
// another thread's exceptions meanwhile are the program's as ever.
std::string runners;
void NoteWhoRunsTheTable() {
  runners += tableBeingRun->RunsOnCallingThread() ? 'T' : 'F';
  // A second thread always sees false, even while the table runs.
  std::thread([] { runners += tableBeingRun->RunsOnCallingThread() ? 'T' : 'F'; }).join();
}

TEST_F(ModuleTable, OnlyTheThreadThatRunsTheTableRunsIt) {
  table.Add("Core", NoteWhoRunsTheTable, NoteWhoRunsTheTable);
  tableBeingRun = &table;
  runners.clear();
  table.Initialize();
  runners += table.RunsOnCallingThread() ? 'T' : 'F';
  table.Finalize();
  // T and F during Initialize, F on the main thread between runs, then T and F during Finalize.
  EXPECT_EQ("TFFTF", runners);
}

TEST_F(ModuleTable, FailingInitialiserStopsStartUpAndOnlyInitialisedModulesFinalise) {
  table.Add("Core", Init<'a'>, Done<'a'>);
  table.Add("Settings", FailInit, Done<'s'>);
  table.Add("Main", Init<'e'>, Done<'e'>);
  try {
    table.Initialize();
    FAIL() << "start-up went on";
  } catch (const EModuleError& e) {
    // The wrapped message names the module and carries the original text.
    EXPECT_EQ("Module \"Settings\" failed to initialise: no configuration", e.Message());
  }
  table.Finalize();
  // Main never initialised, so only Core finalises.
  EXPECT_EQ("+a-a", trace);
}

TEST_F(ModuleTable, FailingFinaliserDoesNotStopTheOthers) {
  table.Add("Core", Init<'a'>, Done<'a'>);
  table.Add("Log", Init<'l'>, FailDone);
  table.Add("Main", Init<'e'>, Done<'e'>);
  table.Initialize();
  try {
    table.Finalize();
    FAIL() << "the failure was lost";
  } catch (const EModuleError& e) {
    EXPECT_EQ("Module \"Log\" failed to finalise: disk gone", e.Message());
  }
  // Log's failure is reported only after Core's finaliser has run.
  EXPECT_EQ("+a+l+e-e-a", trace);
}

TEST_F(ModuleTable, OnlyAKnownModuleOtherThanTheFirstCanBeMoved) {
  AddFive();
  // Both the first module and an unknown name are refused.
  EXPECT_THROW(table.MoveFinalizerLate("Core"), EModuleError);
  EXPECT_THROW(table.MoveFinalizerLate("Nowhere"), EModuleError);
}
