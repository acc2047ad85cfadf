/*
 * Checks that ModuleOptionFlagSet starts from 0x10 and adds 4 and 8 for the two low call-stack
 * option bits, while higher bits such as 0xFC change nothing.
 */
#include <gtest/gtest.h>

#include <utility>

#include "debuginfo/ModuleOptionFlagSet.h"
#include "options/VeltrixModuleOptions.h"

namespace {

TEST(ModuleOptionFlagSet, KindsByCallStackOptions) {
  auto options = TVeltrixModuleOptions::Create("", false);
  for (auto [bits, kinds] : {std::pair{0, 0x10}, {1, 0x14}, {2, 0x18}, {3, 0x1C}, {0xFC, 0x10}}) {
    options->SetCallStackOptions(static_cast<uint8_t>(bits));
    EXPECT_EQ(ModuleOptionFlagSet(*options), kinds) << bits;
  }
}

}  // namespace
