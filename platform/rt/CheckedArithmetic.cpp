/*
 * Wraps the GCC overflow builtins so that 32-bit add, subtract and multiply raise EIntOverflow
 * instead of wrapping.
 */
#include "rt/CheckedArithmetic.h"

#include "rt/StandardErrors.h"

namespace {

int32_t NoOverflow(bool overflow, int32_t result) {
  if (overflow) throw EIntOverflow("Integer overflow");
  return result;
}

}  // namespace

int32_t CheckedAdd(int32_t a, int32_t b) {
  int32_t r;
  const bool overflow = __builtin_add_overflow(a, b, &r);
  return NoOverflow(overflow, r);
}

int32_t CheckedSubtract(int32_t a, int32_t b) {
  int32_t r;
  const bool overflow = __builtin_sub_overflow(a, b, &r);
  return NoOverflow(overflow, r);
}

int32_t CheckedMultiply(int32_t a, int32_t b) {
  int32_t r;
  const bool overflow = __builtin_mul_overflow(a, b, &r);
  return NoOverflow(overflow, r);
}

// Only INT32_MIN overflows here: 0 - (-2147483648) does not fit in 32 bits.
int32_t CheckedNegate(int32_t a) { return CheckedSubtract(0, a); }

int64_t RangeChecked(int64_t value, int64_t low, int64_t high) {
  // Both bounds are inclusive: value 5 passes with low 0 and high 5.
  if (value < low || value > high) throw ERangeError("Range check error");
  return value;
}
