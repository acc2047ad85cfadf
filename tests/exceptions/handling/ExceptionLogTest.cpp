#include "handling/ExceptionLog.h"

#include <gtest/gtest.h>

#include <string>

#include "rt/StandardErrors.h"

// The running options asked for by a program whose component never started (this test
// carries no option block): a plain assertion failure that says how to start it.
namespace {

TEST(ExceptionLog, CurrentOptionsOfAComponentNeverActivatedFailAnAssertion) {
  try {
    CurrentVeltrixLogOptions();
    FAIL() << "no assertion failure";
  } catch (const EAssertionFailed& failure) {
    EXPECT_EQ(failure.Message().rfind("\r\nCannot use 'CurrentVeltrixLogOptions' function without activate Veltrix.\r\n", 0),
              0u)
        << failure.Message();
    EXPECT_NE(failure.Message().find("ExceptionLog"), std::string::npos) << failure.Message();
  }
}

}  // namespace
