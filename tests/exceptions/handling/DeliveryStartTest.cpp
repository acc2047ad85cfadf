/*
 * Tests the process's error limit check when it is given explicit error times. The test sets the
 * running options and the active flag as globals and creates a screenshot file. It then checks
 * that each call either leaves the terminate action unset, or marks it pending and copies the
 * configured action into the terminate button operation. The first call already removes the
 * screenshot file, and both globals are reset at the end.
 */
#include "handling/DeliveryStart.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "capture/ComponentState.h"
#include "handling/ProcessException.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/ReportFileNames.h"
#include "support/FileText.h"

namespace {

// A pending action cannot be taken back: the cases that must not set it come first.
TEST(ErrorLimit, EndsTheProgramOnlyWhenTheLastErrorsCameQuickly) {
  auto options = TVeltrixModuleOptions::Create("", false);
  options->SetErrorsLimitAction(2);
  options->SetErrorsLimitCount(3);
  options->SetErrorsLimitMinutes(10);
  options->SetSendOptions(soAttachScreenshot);
  RunningModuleOptions = options.get();
  ComponentActive = true;
  // From 10:00 to 10:10 is exactly the ten minutes, which still counts; the 10:10:01 case further
  // down is one second over.
  const std::vector<std::string> quick{"2026-12-12 10:00:00", "2026-12-12 10:04:00", "2026-12-12 10:10:00"};

  const std::string screenshot = ScreenshotFileName(*options);
  WriteFileText(screenshot, "png");
  CheckErrorCountLimit(*options, {"2026-12-12 10:00:00", "2026-12-12 10:01:00"});
  EXPECT_EQ(GetFileAttributesA(screenshot.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(TerminateActionPending()) << "fewer errors than the count";
  CheckErrorCountLimit(*options, {"2026-12-12 10:00:00", "2026-12-12 10:04:00", "2026-12-12 10:10:01"});
  EXPECT_FALSE(TerminateActionPending()) << "over the minutes";
  options->SetErrorsLimitAction(0);
  CheckErrorCountLimit(*options, quick);
  EXPECT_FALSE(TerminateActionPending()) << "no action";

  options->SetErrorsLimitAction(2);
  CheckErrorCountLimit(*options, quick);
  EXPECT_TRUE(TerminateActionPending());
  // The pending action 2 also shows as the terminate button operation.
  EXPECT_EQ(options->TerminateBtnOperation(), 2);
  ComponentActive = false;
  RunningModuleOptions = nullptr;
}

}  // namespace
