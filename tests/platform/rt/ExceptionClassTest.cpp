/*
 * Checks that a raised run-time error reports its class name and message, matches each ancestor by
 * name but no unrelated class, and is caught as its C++ base class.
 */
#include <gtest/gtest.h>

#include "rt/StandardErrors.h"

TEST(ExceptionClass, NameAndParentChainByName) {
  try {
    throw EIntOverflow("Integer overflow");
  } catch (const Exception& e) {
    EXPECT_STREQ("EIntOverflow", e.ClassName());
    EXPECT_EQ("Integer overflow", e.Message());
    for (const char* ancestor : {"EIntOverflow", "EIntError", "EExternal", "Exception"})
      EXPECT_TRUE(e.InheritsFrom(ancestor)) << ancestor;
    EXPECT_FALSE(e.InheritsFrom("EConvertError"));
    EXPECT_FALSE(e.InheritsFrom("EMathError"));
  }
}

TEST(ExceptionClass, CaughtByItsCppBaseClass) {
  EXPECT_THROW(throw EDivByZero("x"), EIntError);
  EXPECT_THROW(throw EFOpenError("x"), EStreamError);
}
