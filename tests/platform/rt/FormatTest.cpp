/*
 * Exercises the printf-like Format routine, the integer and float text conversions, and the
 * overflow-checked integer helpers. Each case pairs an expected text with actual output, or pairs
 * an ill-formed call with the EConvertError, EIntOverflow or ERangeError it must raise. One test
 * reads fixture lines of the form value|decimals|grouped|fixed|scientific and checks all three
 * renderings of each line.
 */
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>

#include "rt/CheckedArithmetic.h"
#include "rt/Format.h"
#include "rt/NumberText.h"
#include "rt/StandardErrors.h"

// Expected texts of the printf-like conversions were checked against Python's
// "%"-formatting and format(value, ",.Nf") where the dialects agree; the comments mark
// where the run-time dialect differs on purpose.
TEST(Format, ConversionsWidthsAndPrecisions) {
  // The same name is passed as std::string, as const char* and as a literal, so %s must accept
  // each string kind.
  const std::string name = "report";
  // All cases are evaluated while the array is built, so a Format call that throws here fails the
  // whole test instead of a single case.
  const struct {
    // Worked cases: %f without a precision gives two decimals (1/3 → "0.33"). %e gives 15
    // significant digits and a three-digit exponent. %*s takes its width from an argument, and a
    // negative width left-justifies. An explicit index resets the sequence, so in "%1:s %0:s %s"
    // the plain %s takes argument 1 again ("b a b"). -5 as a 32-bit argument prints under %u as
    // 2^32 - 5 = 4294967291, and as a 64-bit argument as 2^64 - 5.
    std::string expected, actual;
  } cases[] = {
      {"[42] [-7] [4294967295]", Format("[%d] [%d] [%u]", {42, -7, 4294967295u})},
      {"-0005|   42|42   |", Format("%.4d|%5d|%-5d|", {-5, 42, 42})},
      {"-9223372036854775808", Format("%d", {INT64_MIN})},
      {"4294967291 18446744073709551611", Format("%u %u", {-5, int64_t{-5}})},
      // Hexadecimal is upper case for x and X alike; negative values in two's complement.
      {"01234ABC 0409 FFFFFFFB ff", Format("%8.8x %.4X %x ff", {0x1234abc, 0x409, -5})},
      {"report|rep|  report|report  |", Format("%s|%.3s|%8s|%-8s|", {name, name.c_str(), name, "report"})},
      {"|      ab|", Format("|%*s|", {8, "ab"})},
      {"|ab      |", Format("|%*s|", {-8, "ab"})},
      {"0.33", Format("%f", {1.0 / 3})},
      {"0.333", Format("%.3f", {1.0 / 3})},
      {"1.23450000000000E+003 -2.5E-010", Format("%e %.2e", {1234.5, -2.5e-10})},
      {"0.333333333333333 1E20 1.5E-5 0.0001 -42", Format("%g %g %g %g %g", {1.0 / 3, 1e20, 1.5e-5, 0.0001, -42})},
      {"100% sure", Format("%d%% sure", {100})},
      {"\\StringFileInfo\\040904E4\\FileVersion",
       Format("%s%.4x%.4x\\%s%s", {"\\StringFileInfo\\", 0x409, 1252u, "FileVersion", ""})},
      {"b a b", Format("%1:s %0:s %s", {"a", "b"})},
      {"12345678", Format("%p", {reinterpret_cast<const void*>(0x12345678)}).substr(sizeof(void*) * 2 - 8)},
  };
  // The pointer case keeps only the last eight hex digits (offset sizeof(void*) * 2 - 8, which is
  // 0 or 8), so it holds for both pointer widths.
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.actual);
}

TEST(Format, NumbersWithThousandsSeparators) {
  // %n groups thousands and defaults to two decimals. Rounding can carry through every group, as
  // 999.995 → "1,000.00" shows.
  const struct {
    const char* format;
    double value;
    const char* expected;
  } cases[] = {
      {"%.2n", 1234567.891, "1,234,567.89"},
      {"%.2n", -1234567.891, "-1,234,567.89"},
      {"%n", 999.995, "1,000.00"},  // the double lies just above the half
      {"%.0n", 86400, "86,400"},
      {"%.0n", 1e15, "1,000,000,000,000,000"},
      {"%2.0n", 5, " 5"},
      {"%2.2n", 0.25, "0.25"},
      {"%.0n", 123.456, "123"},
      {"%.0n", -999, "-999"},
      // Exact halves round away from zero (Python rounds them to even).
      {"%.0n", 2.5, "3"},
      {"%.0n", -0.5, "-1"},
      {"%.1n", 0.25, "0.3"},
      // A value that rounds to zero has no sign (Python keeps "-0.00").
      {"%.2n", -0.004, "0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, Format(c.format, {c.value})) << c.format << " " << c.value;

  TFormatSettings german;
  german.DecimalSeparator = ",";
  german.ThousandSeparator = ".";
  // Both %n and %f take the decimal separator from the passed settings.
  EXPECT_EQ("1.234.567,89 0,50", Format("%.2n %f", {1234567.891, 0.5}, german));
  // Integers are accepted by the floating-point conversions.
  EXPECT_EQ("12,345.00", Format("%n", {12345}));
}

// Random magnitudes and signs against Python's formatting (fixtures/make_number_texts.py).
TEST(Format, FixedAndScientificTextsAgreeWithPython) {
  std::ifstream fixture(QUILLORY_RT_FIXTURES "/number_texts.txt");
  ASSERT_TRUE(fixture) << "fixture missing";
  for (std::string line; std::getline(fixture, line);) {
    std::stringstream fields(line);
    std::string value, decimals, grouped, fixed, scientific;
    std::getline(fields, value, '|');
    std::getline(fields, decimals, '|');
    std::getline(fields, grouped, '|');
    std::getline(fields, fixed, '|');
    std::getline(fields, scientific, '|');
    const double number = std::stod(value);
    const int precision = std::stoi(decimals);
    // The '*' precision is consumed from the argument list before the number, so precision goes
    // first in the list.
    EXPECT_EQ(grouped, Format("%.*n", {precision, number})) << line;
    EXPECT_EQ(fixed, Format("%.*f", {precision, number})) << line;
    EXPECT_EQ(scientific, Format("%e", {number})) << line;
  }
}

TEST(Format, BadSpecifiersAndArgumentsRaiseConversionErrors) {
  // Returns the message of an EConvertError, or "no error" when nothing was thrown, so a missing
  // throw shows as a text mismatch. Other exception types propagate.
  const auto message = [](auto call) {
    try {
      call();
    } catch (const EConvertError& e) {
      return e.Message();
    }
    return std::string("no error");
  };
  EXPECT_EQ("Format '%d' invalid or incompatible with argument", message([] { Format("%d", {1.5}); }));
  // Two %s conversions but only one argument.
  EXPECT_EQ("No argument for format '%s %s'", message([] { Format("%s %s", {"one"}); }));
  EXPECT_EQ("Format '%s' invalid or incompatible with argument", message([] { Format("%s", {7}); }));
  // Each call raises: text to %f, an integer to %p, an unknown letter, a lone trailing '%', a
  // width with no conversion letter, a double as the '*' width, an oversized width, and index 2
  // with only two arguments (0 and 1).
  for (auto call : std::initializer_list<void (*)()>{
           [] { Format("%f", {"text"}); }, [] { Format("%p", {5}); }, [] { Format("%q", {5}); },
           [] { Format("trailing %", {5}); }, [] { Format("%5", {5}); }, [] { Format("%*d", {1.0, 5}); },
           [] { Format("%9999999d", {5}); }, [] { Format("%2:d", {1, 2}); }})
    EXPECT_THROW(call(), EConvertError);
}

TEST(NumberText, IntegerTexts) {
  EXPECT_EQ("-2147483648", IntToStr(INT32_MIN));
  // The digit count is a minimum: 255 padded to 4 gives "00FF". -1 prints all 32 bits as int and
  // all 64 bits as int64_t.
  EXPECT_EQ("00FF FFFFFFFF 0 FFFFFFFFFFFFFFFF", IntToHex(255, 4) + " " + IntToHex(-1, 1) + " " + IntToHex(0u, 1) +
                                                    " " + IntToHex(int64_t{-1}, 1));
  const struct {
    const char* text;
    int32_t value;
  } valid[] = {{"0", 0}, {"  -42", -42}, {"+7", 7}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
               {"$ff", 255}, {"0x10", 16}, {"$FFFFFFFF", -1}};
  for (const auto& c : valid) EXPECT_EQ(c.value, StrToInt(c.text)) << c.text;
  // "$FFFFFFFF" wraps to -1 as 32 bits, while nine hex digits overflow. Leading spaces are
  // accepted but trailing ones are not.
  for (const char* text : {"", " ", "12a", "2147483648", "-2147483649", "1 ", "--1", "$", "0x", "$100000000", "1.5"})
    EXPECT_EQ(-3, StrToIntDef(text, -3)) << text;
  try {
    StrToInt("x1");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ("'x1' is not a valid integer value", e.Message());
  }
  // Integral values print without decimals, and 1e20 switches to E notation with no exponent
  // padding.
  EXPECT_EQ("0.1 1234.5 1E20 -3", FloatToStr(0.1) + " " + FloatToStr(1234.5) + " " + FloatToStr(1e20) + " " +
                                      FloatToStr(-3));
}

TEST(CheckedArithmetic, OverflowAndRangeErrors) {
  EXPECT_EQ(INT32_MAX, CheckedAdd(INT32_MAX - 1, 1));
  EXPECT_EQ(INT32_MIN, CheckedSubtract(-1, INT32_MAX));
  // -1073741823 * 2 = -2147483646 still fits in 32 bits.
  EXPECT_EQ(-2147483646, CheckedMultiply(-1073741823, 2));
  EXPECT_EQ(-INT32_MAX, CheckedNegate(INT32_MAX));
  // Each call overflows by exactly one: 65536 * 32768 = 2^31, one past INT32_MAX, and -INT32_MIN
  // has no 32-bit value.
  for (auto call : std::initializer_list<void (*)()>{
           [] { CheckedAdd(INT32_MAX, 1); }, [] { CheckedSubtract(INT32_MIN, 1); },
           [] { CheckedMultiply(65536, 32768); }, [] { CheckedNegate(INT32_MIN); }}) {
    try {
      call();
      ADD_FAILURE() << "no overflow raised";
    } catch (const EIntOverflow& e) {
      EXPECT_EQ("Integer overflow", e.Message());
    }
  }
  // Both bounds are inclusive.
  EXPECT_EQ(9, RangeChecked(9, 0, 9));
  try {
    RangeChecked(10, 0, 9);
    FAIL();
  } catch (const ERangeError& e) {
    EXPECT_EQ("Range check error", e.Message());
  }
}
