/*
 * Tests GuardedCall in two modes. Without InternalErrorHook, a step's failure comes back as a
 * plain Exception whose message names the section. With a hook, the section and step address go to
 * the hook and the call ends with EAbort. In both modes a success passes and a thrown int passes
 * through untouched. The fixture clears the recorded calls before each test and unsets the global
 * hook after it.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <stdexcept>

#include "options/GuardedCall.h"
#include "rt/StandardErrors.h"

namespace {

void FailsWithException() { throw EConvertError("'x' is not a valid date"); }
void FailsWithForeignObject() { throw std::runtime_error("not one of ours"); }
void FailsWithNonObject() { throw 42; }
void Succeeds() {}

// Formats the step's address as upper-case hex, at least eight digits, the form the hook's text is
// expected to carry.
std::string HexAddress(TGuardedStep step) {
  char text[32];
  std::snprintf(text, sizeof text, "%08" PRIXPTR, reinterpret_cast<uintptr_t>(step));
  return text;
}

std::vector<std::string> hookCalls;
void RecordingHook(const std::string& section) { hookCalls.push_back(section); }

class GuardedCallTest : public ::testing::Test {
 protected:
  void SetUp() override { hookCalls.clear(); }
  void TearDown() override { InternalErrorHook = nullptr; }
};

TEST_F(GuardedCallTest, WithoutHookAFailureBecomesACriticalError) {
  const struct {
    TGuardedStep step;
    const char* expected;
  } cases[] = {
      {FailsWithException, "Critical error at: \"ECore.Init\"\r\nError: \"'x' is not a valid date\"."},
      {FailsWithForeignObject, "Critical error at: \"ECore.Init\"\r\nError: \"General internal error.\"."},
  };
  for (const auto& c : cases) {
    try {
      GuardedCall(c.step, "ECore.Init");
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      // The class name is always "Exception", so only the message of the original error survives;
      // a foreign object gets the generic text.
      EXPECT_STREQ(e.ClassName(), "Exception");
      EXPECT_EQ(e.Message(), c.expected);
    }
  }
  EXPECT_NO_THROW(GuardedCall(Succeeds, "ECore.Init"));
  EXPECT_THROW(GuardedCall(FailsWithNonObject, "ECore.Init"), int);
}

TEST_F(GuardedCallTest, WithHookAFailureIsReportedAndEndsSilently) {
  InternalErrorHook = RecordingHook;
  for (TGuardedStep step : {FailsWithException, FailsWithForeignObject})
    EXPECT_THROW(GuardedCall(step, "EHook.Done"), EAbort);
  ASSERT_EQ(hookCalls.size(), 2u);
  EXPECT_EQ(hookCalls[0], "EHook.Done (Address: " + HexAddress(FailsWithException) + ")");
  EXPECT_EQ(hookCalls[1], "EHook.Done (Address: " + HexAddress(FailsWithForeignObject) + ")");
  EXPECT_GE(HexAddress(Succeeds).size(), 8u);

  GuardedCall(Succeeds, "EHook.Done");
  EXPECT_THROW(GuardedCall(FailsWithNonObject, "EHook.Done"), int);
  EXPECT_EQ(hookCalls.size(), 2u) << "successes and non-objects never reach the hook";
}

}  // namespace
