/*
 * Tests the queries for the exception being handled. CaughtObject gives the thrown object with its
 * type_info; ExceptObject gives it as an Exception pointer, or null. The cases cover a plain
 * Exception subclass, a class whose Exception part sits at a nonzero offset, library and non-class
 * types, and rethrows of a kept exception_ptr.
 */
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <vector>

#include "rt/StandardErrors.h"
#include "rt/ThrownObject.h"

namespace {

struct Plain {
  int value;
};

// A class that derives from Exception through a second base, so the Exception part does
// not start at the object's address.
struct Mixin {
  // The virtual destructor gives Mixin a vtable and a size, which pushes EMixed's Exception base
  // away from offset zero.
  virtual ~Mixin() = default;
  int tag = 7;
};
struct EMixed : Mixin, EConvertError {
  EMixed() : EConvertError("mixed") {}
};

}  // namespace

TEST(ThrownObject, CaughtObjectIsTheHandledObjectWithItsType) {
  try {
    throw EConvertError("'x' is not a valid date");
  } catch (EConvertError& e) {
    TThrownObject caught = CaughtObject();
    EXPECT_EQ(&e, caught.Object);
    EXPECT_EQ(typeid(EConvertError), *caught.Type);
    EXPECT_EQ(&e, ExceptObject());
    EXPECT_EQ("EConvertError", caught.ClassName());
    EXPECT_EQ("'x' is not a valid date", caught.Message());
  }
  // Outside any handler both queries yield null.
  EXPECT_EQ(nullptr, CaughtObject().Object);
  EXPECT_EQ(nullptr, ExceptObject());
}

TEST(ThrownObject, RootClassFoundThroughASecondBase) {
  try {
    throw EMixed();
  } catch (EMixed& e) {
    EXPECT_EQ(static_cast<Exception*>(&e), ExceptObject());
    // CaughtObject gives the object's own start, which differs from its Exception part. ClassName
    // is still expected to report EConvertError.
    EXPECT_NE(static_cast<void*>(static_cast<Exception*>(&e)), CaughtObject().Object);
    EXPECT_EQ("EConvertError", CaughtObject().ClassName());
  }
}

TEST(ThrownObject, ForeignTypesAndRethrownPointers) {
  try {
    std::vector<int>().at(3);
  } catch (...) {
    EXPECT_EQ(nullptr, ExceptObject());
    EXPECT_EQ("std::out_of_range", CaughtObject().ClassName());
    // The message comes from the library exception and is expected to contain the bad index.
    EXPECT_NE(std::string::npos, CaughtObject().Message().find("3"));
  }
  try {
    throw Plain{42};
  } catch (...) {
    EXPECT_EQ(42, static_cast<Plain*>(CaughtObject().Object)->value);
    // A type with no message gives an empty one.
    EXPECT_EQ("", CaughtObject().Message());
  }
  std::exception_ptr kept = std::make_exception_ptr(EDivByZero("Division by zero"));
  Exception* original = nullptr;
  try {
    std::rethrow_exception(kept);
  } catch (Exception& e) {
    original = &e;
    EXPECT_EQ(&e, ExceptObject()) << "a rethrown pointer shares its object";
    EXPECT_EQ(typeid(EDivByZero), *CaughtObject().Type);
  }
  try {
    std::rethrow_exception(kept);
  } catch (Exception& e) {
    // Each rethrow of the same pointer delivers the same object, not a fresh copy.
    EXPECT_EQ(original, &e);
  }
}
