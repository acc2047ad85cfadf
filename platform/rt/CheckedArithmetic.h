#pragma once
#include <cstdint>

// 32-bit integer arithmetic that raises EIntOverflow("Integer overflow") instead of
// wrapping, and a range check that raises ERangeError("Range check error").
int32_t CheckedAdd(int32_t a, int32_t b);
int32_t CheckedSubtract(int32_t a, int32_t b);
int32_t CheckedMultiply(int32_t a, int32_t b);
int32_t CheckedNegate(int32_t a);
// `value` when low <= value <= high.
int64_t RangeChecked(int64_t value, int64_t low, int64_t high);
