#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "CaptureTestSupport.h"
#include "capture/LeakReport.h"

// The leak detector's findings as the handling procedure receives them.

namespace {

struct TReport {
  std::string ClassName, Message;
  uint32_t Address = 0;
  std::vector<TVeltrixStackEntry> Stack;
};
std::vector<TReport> reports;

bool RecordReport(const THandlingRequest& request) {
  TReport report{request.Thrown.ClassName(), request.Thrown.Message(), static_cast<uint32_t>(request.Address), {}};
  if (CurrentCallStack)
    for (int i = 0; i < CurrentCallStack->Count(); ++i) report.Stack.push_back(*CurrentCallStack->Items(i));
  reports.push_back(report);
  return true;
}

void* volatile sink;

[[gnu::noinline]] void* AllocateHere(size_t size) {
  void* block = ::operator new(size);
  asm volatile("");
  return block;
}

bool InAllocateHere(uint32_t address) { return address - reinterpret_cast<uint32_t>(&AllocateHere) < 32; }

// Only the test's allocating procedure is known by name; every other address lies in a
// module and nothing more.
void LocateTestProcedure(uint32_t address, TVeltrixStackEntry& entry) {
  entry.EntryKind = InAllocateHere(address) ? TStackEntryKind::ProcedureOnly : TStackEntryKind::ModuleOnly;
  if (InAllocateHere(address)) entry.ProcedureName = "AllocateHere";
}

class LeakReport : public testing::Test {
 protected:
  void SetUp() override {
    reports.clear();
    LeakLocator = LocateTestProcedure;
  }
  void TearDown() override { LeakLocator = nullptr; }

  TInstalledCapture capture_{RecordReport};
};

TEST_F(LeakReport, LeaksPlacedAtAProcedureMakeOneReportWithTheirTotals) {
  StartLeakDetection(LeakDetection);
  SetLeakCallbacks(LeakReportCallbacks());
  for (int i = 0; i < 3; ++i) sink = AllocateHere(16);
  sink = AllocateHere(100);
  FinishLeakDetection();
  ASSERT_EQ(reports.size(), 1u);
  const TReport& report = reports[0];
  EXPECT_EQ(report.ClassName, "EMemoryLeak");
  EXPECT_EQ(report.Message, "Memory Leak: Total size=148 - Count=4");
  EXPECT_TRUE(InAllocateHere(report.Address)) << "both leaks were allocated at one call";
  ASSERT_FALSE(report.Stack.empty());
  const TVeltrixStackEntry& first = report.Stack[0];
  EXPECT_TRUE(first.LeakEntryFlag);
  EXPECT_EQ(first.LeakBlockType, "Data");
  EXPECT_EQ(first.LeakSize, 48u);
  EXPECT_EQ(first.LeakCount, 3u);
  EXPECT_EQ(first.ProcedureName, "AllocateHere");
}

TEST_F(LeakReport, NoLeakOrAnOverrunAndADoubleFreeReportThemselves) {
  StartLeakDetection(LeakDetection | ReportOverruns);
  SetLeakCallbacks(LeakReportCallbacks());
  auto* overrun = static_cast<char*>(AllocateHere(4));
  overrun[4] = 0;
  ::operator delete(overrun);
  void* volatile twice = AllocateHere(8);
  ::operator delete(twice);
  ::operator delete(twice);
  FinishLeakDetection();
  ASSERT_EQ(reports.size(), 2u) << "no leak report without leaks";
  EXPECT_EQ(reports[0].ClassName, "EMemoryOverrun");
  EXPECT_EQ(reports[0].Message, "Memory Overrun leak.");
  EXPECT_EQ(reports[1].ClassName, "EMultiFree");
  EXPECT_EQ(reports[1].Message, "Multi Free memory leak.");
  for (const TReport& report : reports) {
    ASSERT_FALSE(report.Stack.empty());
    EXPECT_EQ(report.Stack[0].ProcedureName, "AllocateHere") << "the block's allocation stack";
  }
}

DWORD WINAPI ReportAnOverrunOfAllocateHere(void*) {
  TLeakCallStack allocation{};
  allocation[0] = reinterpret_cast<uint32_t>(&AllocateHere) + 1;
  LeakReportCallbacks().Overrun(allocation);
  return 0;
}

// An overrun found on one thread while another thread's handling holds the lock with its
// own call stack: that list stays the handling's until it ends; the overrun is reported
// afterwards with the block's allocation stack.
TEST_F(LeakReport, AnOverrunWaitsForTheRunningHandlingBeforeTakingTheCallStack) {
  HANDLE thread;
  TVeltrixStackList* running;
  {
    TMainHandlingLock handling;
    CurrentCallStack = std::make_unique<TVeltrixStackList>();
    running = CurrentCallStack.get();
    thread = CreateThread(nullptr, 0, ReportAnOverrunOfAllocateHere, nullptr, 0, nullptr);
    // What a replaced list would show at once; the report itself has to wait.
    for (int i = 0; i < 50 && CurrentCallStack.get() == running; ++i) Sleep(10);
    EXPECT_EQ(CurrentCallStack.get(), running);
    CurrentCallStack.reset();
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_FALSE(reports[0].Stack.empty());
  EXPECT_EQ(reports[0].Stack[0].ProcedureName, "AllocateHere");
}

}  // namespace
