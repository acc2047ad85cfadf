/*
 * Runs the prologue checks on fixed four-byte rows and on one compiled routine, so the checks are
 * tested both against known bytes and against what the compiler actually emits here.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "debuginfo/ProcedurePrologue.h"

namespace {

// The noinline attribute and the empty asm keep this as a real routine with its own prologue.
[[gnu::noinline]] int FramedRoutine(int value) {
  asm volatile("");
  return value + 1;
}

TEST(FramePrologue, BothEncodingsOfTheFrameSetUp) {
  static uint8_t code[][4] = {{0x55, 0x8B, 0xEC, 0x90}, {0x55, 0x89, 0xE5, 0x90}, {0x55, 0x8B, 0xE5, 0x90},
                              {0x53, 0x56, 0x57, 0x90}};
  EXPECT_TRUE(HasFramePrologue(code[0]));
  EXPECT_TRUE(HasFramePrologue(code[1]));
  EXPECT_FALSE(HasFramePrologue(code[2]));
  EXPECT_TRUE(StartsWithPushBx(code[3]));
  EXPECT_FALSE(StartsWithPushBx(code[0]));
  EXPECT_FALSE(HasFramePrologue(nullptr));
  // This only holds when the test is built with frame pointers, as the failure message says.
  EXPECT_TRUE(HasFramePrologue(reinterpret_cast<void*>(&FramedRoutine))) << "built with frame pointers";
}

}  // namespace
