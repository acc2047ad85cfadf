/*
 * Tests that, with boReportHandledExceptions set in the running options, an exception handled by a
 * catch block reaches the handling procedure once that block ends, and that nothing is reported
 * without the option unless code reports it itself. Shapes() lists catch patterns together with
 * the class names expected with and without the option. The first test runs every shape in both
 * modes and drains the reports after each one with TakeReportedClasses. The other tests check the
 * notice's fields and the per-thread flag that holds back a second report.
 */
#include <gtest/gtest.h>
#include <unwind.h>
#include <windows.h>

#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CaptureTestSupport.h"
#include "capture/Dispatcher.h"
#include "options/OptionBits.h"
#include "capture/ThreadHandles.h"
#include "rt/RaiseHook.h"
#include "rt/StandardErrors.h"

// Handled exceptions reported at the end of the catch block that handled them, when the
// options ask for it: once per thread until the thread raises again.

namespace {

struct TReport {
  std::string ClassName;
  bool Handled;
  DWORD RaisingThread;
  bool FrameInStackCopy;
};

std::mutex reportLock;
std::vector<TReport> reports;

bool RecordReport(const THandlingRequest& request) {
  const TExceptionNotice& notice = request.Notice;
  std::lock_guard<std::mutex> guard(reportLock);
  // FrameInStackCopy holds only for a nonzero frame that lies below the stack top and below
  // StackLimit(); Handled and ThreadID come straight from the notice.
  reports.push_back({request.Thrown.ClassName(), notice.Handled, notice.ThreadID,
                     notice.Frame && notice.StackTop > notice.Frame && notice.Frame < StackLimit()});
  return true;
}

// Returns the class names in report order and empties the list, so each call sees only what was
// reported since the last one; SetUp calls it to drop leftovers.
std::vector<std::string> TakeReportedClasses() {
  std::lock_guard<std::mutex> guard(reportLock);
  std::vector<std::string> classes;
  for (const TReport& report : reports) classes.push_back(report.ClassName);
  reports.clear();
  return classes;
}

// An exception of another language: the unwinder carries it, no C++ object comes with it.
void RaiseForeignException() {
  // Static, so the object outlives the unwinding that uses it; the empty cleanup fits an object
  // that must not be freed.
  static _Unwind_Exception foreign{};
  foreign.exception_class = 0x464F524549474E00ULL;  // "FOREIGN"
  foreign.exception_cleanup = [](_Unwind_Reason_Code, _Unwind_Exception*) {};
  _Unwind_RaiseException(&foreign);
}

struct TShape {
  const char* Name;
  std::function<void()> Run;
  // Expected class names in report order; an empty list means no report at all.
  std::vector<std::string> Asked;  // reported with handled exceptions asked for
  // Empty by default: only a shape that reports by itself, such as the exception-manager one,
  // expects a report without the option.
  std::vector<std::string> NotAsked = {};
};

const std::vector<TShape>& Shapes() {
  static const std::vector<TShape> shapes = {
      {"caught",
       [] {
         try {
           throw EConvertError("caught");
         } catch (const EConvertError&) {
         }
       },
       {"EConvertError"}},
      {"rethrown and caught outside: only the outer block ends the handling",
       [] {
         try {
           try {
             throw EConvertError("rethrown");
           } catch (const EConvertError&) {
             // The rethrow must not end the handling here; the test expects a single
             // EConvertError, from the outer block.
             throw;
           }
         } catch (const Exception&) {
         }
       },
       {"EConvertError"}},
      {"kept and raised again through an exception pointer",
       [] {
         std::exception_ptr kept;
         try {
           throw EConvertError("kept");
         } catch (...) {
           // The rethrown copy is caught inside the same catch(...), and the shape still expects a
           // single report.
           kept = std::current_exception();
           try {
             std::rethrow_exception(kept);
           } catch (const EConvertError&) {
           }
         }
       },
       {"EConvertError"}},
      {"a block left by raising another exception",
       [] {
         try {
           try {
             throw EConvertError("replaced");
           } catch (const EConvertError&) {
             // Leaving the block by throwing means EConvertError is not reported; only EMathError,
             // handled by the outer block, is.
             throw EMathError("replacement");
           }
         } catch (const EMathError&) {
         }
       },
       {"EMathError"}},
      {"nested: the thread's handled exception is reported once",
       [] {
         try {
           throw EConvertError("outer");
         } catch (const EConvertError&) {
           try {
             throw EMathError("inner");
           } catch (const EMathError&) {
           }
         }
       },
       {"EMathError"}},
      {"reported inside its catch block through the exception manager",
       [] {
         try {
           throw EConvertError("reported by the block");
         } catch (const EConvertError&) {
           // Without the option this explicit call alone gives one EConvertError; with it the end
           // of the block adds nothing, so the shape expects one report in both modes.
           ExceptionManager(CaughtObject(), ExceptAddr(), TOutputChannel::ApplicationHandler, GetModuleHandleA(nullptr));
         }
       },
       {"EConvertError"},
       {"EConvertError"}},
      {"a silent exception", [] {
         try {
           // EAbort is expected to give no report in either mode.
           throw EAbort("silent");
         } catch (const EAbort&) {
         }
       },
       {}},
      {"another language's exception in catch(...)", [] {
         try {
           RaiseForeignException();
         } catch (...) {
         }
       },
       {}},
  };
  return shapes;
}

class HandledExceptionReport : public testing::Test {
 protected:
  void SetUp() override { TakeReportedClasses(); }
  void AskForHandledExceptions(bool on) {
    // This replaces the whole behaviour option set, so every other bit is cleared as well.
    RunningModuleOptions->SetBehaviourOptions(on ? boReportHandledExceptions : 0);
  }
  TInstalledCapture capture_{RecordReport};
};

TEST_F(HandledExceptionReport, ReportedAtTheEndOfTheHandlingBlockOnlyWhenAsked) {
  // The asked pass runs first; each shape must leave nothing behind, because TakeReportedClasses
  // empties the list after every shape.
  for (bool asked : {true, false}) {
    AskForHandledExceptions(asked);
    for (const TShape& shape : Shapes()) {
      SCOPED_TRACE(std::string(shape.Name) + (asked ? ", asked" : ", not asked"));
      shape.Run();
      EXPECT_EQ(TakeReportedClasses(), asked ? shape.Asked : shape.NotAsked);
    }
  }
}

TEST_F(HandledExceptionReport, TheNoticeIsAHandledOneWithTheRaisingStackCopy) {
  AskForHandledExceptions(true);
  try {
    throw EConvertError("caught");
  } catch (const EConvertError&) {
  }
  std::lock_guard<std::mutex> guard(reportLock);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].Handled);
  EXPECT_EQ(reports[0].RaisingThread, GetCurrentThreadId());
  EXPECT_TRUE(reports[0].FrameInStackCopy) << "frame and stack top lie in the copy of the raising stack";
}

DWORD WINAPI CatchOne(void*) {
  try {
    throw EConvertError("in another thread");
  } catch (const EConvertError&) {
  }
  return 0;
}

// The nested shape above shows that a set flag holds back a second report; the thread's
// next raise clears it.
TEST_F(HandledExceptionReport, EachThreadHasItsOwnFlagWhichItsNextRaiseClears) {
  AskForHandledExceptions(true);
  // Both rounds must be reported: each new raise clears the flag that the previous round's report
  // set.
  for (int round = 0; round < 2; ++round) {
    try {
      throw EMathError("again");
    } catch (const EMathError&) {
    }
  }
  EXPECT_EQ(TakeReportedClasses(), (std::vector<std::string>{"EMathError", "EMathError"}));
  DWORD id = 0;
  // The new thread's catch is reported with that thread's ID, which is why the test checks the ID
  // returned by CreateThread.
  HANDLE thread = CreateThread(nullptr, 0, CatchOne, nullptr, 0, &id);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  std::lock_guard<std::mutex> guard(reportLock);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].ClassName, "EConvertError");
  EXPECT_EQ(reports[0].RaisingThread, id);
}

}  // namespace
