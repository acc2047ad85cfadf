/*
 * Checks that with EarlyCallStackBuilder set, a null-pointer write in the main thread leaves
 * CurrentCallStack holding the faulting instruction as its first, error-flagged entry and the call
 * site in CallsFault further down.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "../capture/CaptureTestSupport.h"
#include "debuginfo/CallStackBuilder.h"
#include "debuginfo/ModuleRegistry.h"
#include "rt/StandardErrors.h"

// A hardware fault in the main thread has its call stack built while the fault's frames
// are still on the stack.

namespace {

// Returns true for every request passed to the capture.
bool NoHandling(const THandlingRequest&) { return true; }

[[gnu::noinline]] void Fault() { *static_cast<volatile int*>(nullptr) = 1; }
[[gnu::noinline]] void CallsFault() {
  Fault();
  // The empty asm after the call keeps Fault() from being a tail jump, so CallsFault's return
  // address stays on the stack.
  asm volatile("");
}

TEST(EarlyCallStack, AFaultInTheMainThreadKeepsItsCallStack) {
  CreateModulesRegistry();
  {
    TInstalledCapture capture(NoHandling);
    EarlyCallStackBuilder = BuildThreadCallStack;
    // Cleared first so the later checks see only the stack built by this fault.
    CurrentCallStack.reset();
    try {
      CallsFault();
    } catch (const EAccessViolation&) {
    }
    // Reset while the capture is still installed, so later tests run without the early builder.
    EarlyCallStackBuilder = nullptr;
  }
  ASSERT_NE(CurrentCallStack, nullptr);
  const TVeltrixStackList& stack = *CurrentCallStack;
  ASSERT_GT(stack.Count(), 1);
  const auto fault = reinterpret_cast<uint32_t>(&Fault);
  EXPECT_TRUE(stack.Items(0)->ErrorLineFlag);
  EXPECT_GE(stack.Items(0)->Address, fault);
  // The 32-byte window assumes both procedures are shorter than that.
  EXPECT_LT(stack.Items(0)->Address, fault + 32) << "the first entry is the faulting instruction";
  bool callSiteFound = false;
  const auto caller = reinterpret_cast<uint32_t>(&CallsFault);
  for (int i = 1; i < stack.Count(); ++i)
    callSiteFound = callSiteFound || (stack.Items(i)->Address >= caller && stack.Items(i)->Address < caller + 32);
  EXPECT_TRUE(callSiteFound) << "the call of the faulting procedure is on the stack";
  CurrentCallStack.reset();
  FreeModulesRegistry();
}

}  // namespace
