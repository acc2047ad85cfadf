/*
 * Tests the error counter in two ways. A table feeds a fresh TErrorCountLimit with error times and
 * checks how many it keeps and which action it reports due. A second test uses the process's
 * functions, which note the current time and check the limit against the running options.
 */
#include "handling/ErrorCountLimit.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "capture/ComponentState.h"
#include "handling/ProcessException.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/ReportFileNames.h"
#include "support/FileText.h"

namespace {

// Due is the action DueAction should give, 0 for none; Kept is how many times the limit holds
// afterwards.
struct TCase {
  const char* Name;
  uint8_t Action;
  int32_t Count, Minutes;
  std::vector<int> Seconds;  // the errors' times, from a start
  uint8_t Due;
  int Kept;
};

// In "a new time pushes the oldest out", 0 s is dropped and 100, 110 and 120 s span 20 s, within
// the minute, so action 1 is due.
const TCase kCases[] = {
    {"three within the minute", 1, 3, 1, {0, 20, 40}, 1, 3},
    {"restart as the action", 2, 3, 1, {0, 20, 40}, 2, 3},
    {"exactly the minute still counts", 1, 3, 1, {0, 30, 60}, 1, 3},
    {"three spread over more than a minute", 1, 3, 1, {0, 30, 61}, 0, 3},
    {"fewer errors than the count", 1, 3, 1, {0, 1}, 0, 2},
    {"a new time pushes the oldest out", 1, 3, 1, {0, 100, 110, 120}, 1, 3},
    {"ten kept of eleven", 1, 10, 1, {0, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79}, 1, 10},
    {"a limit of one: every error", 2, 1, 0, {0}, 2, 1},
    {"no action keeps no times", 0, 3, 1, {0, 1, 2}, 0, 0},
    {"a count of zero is never reached", 1, 0, 1, {0, 1}, 0, 0},
    {"a negative count is never reached", 1, -2, 1, {0, 1}, 0, 0},
};

}  // namespace

TEST(ErrorCountLimit, ReachedWhenTheLastCountErrorsFallWithinTheMinutes) {
  // Starting at 23:59:30 makes later errors cross midnight: 60 s lands at 00:00:30 of the next
  // day.
  const TDateTime start = EncodeDate(2026, 12, 12) + EncodeTime(23, 59, 30, 0);
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    auto options = TVeltrixModuleOptions::Create("", false);
    options->SetErrorsLimitAction(c.Action);
    options->SetErrorsLimitCount(c.Count);
    options->SetErrorsLimitMinutes(c.Minutes);
    TErrorCountLimit limit;
    // Seconds become fractions of a day, so 30 s is 30/86400.
    for (int second : c.Seconds) limit.NoteError(*options, start + second / 86400.0);
    EXPECT_EQ(limit.Count(), c.Kept);
    EXPECT_EQ(limit.DueAction(*options), c.Due);
  }
}

// The process's limit, as a handling or the background sender applies it after a send:
// the screenshot file goes, and the action waits for the end of the handling. A pending
// action cannot be taken back: the check that must not set it comes first.
TEST(ErrorCountLimit, TheProcessLimitDeletesTheScreenshotAndLeavesTheActionPending) {
  auto options = TVeltrixModuleOptions::Create("", false);
  options->SetErrorsLimitAction(2);
  options->SetErrorsLimitCount(3);
  options->SetErrorsLimitMinutes(10);
  options->SetSendOptions(soAttachScreenshot);
  RunningModuleOptions = options.get();
  ComponentActive = true;
  const std::string screenshot = ScreenshotFileName(*options);
  CreateReportTempFolder();
  WriteFileText(screenshot, "png");

  NoteErrorTime(*options);
  NoteErrorTime(*options);
  // Two errors against a count of three: the check sets no action but still removes the screenshot
  // and the report folder.
  CheckErrorCountLimit(*options);
  EXPECT_EQ(GetFileAttributesA(screenshot.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(ReportTempFolder().c_str()), INVALID_FILE_ATTRIBUTES) << "the process's folder, left empty";
  EXPECT_FALSE(TerminateActionPending()) << "fewer errors than the count";

  // The third error within ten minutes reaches the count of three.
  NoteErrorTime(*options);
  CheckErrorCountLimit(*options);
  EXPECT_TRUE(TerminateActionPending());
  EXPECT_EQ(options->TerminateBtnOperation(), 2);
  ComponentActive = false;
  RunningModuleOptions = nullptr;
}
