#pragma once
#include <string>

// Decimal texts of floating-point numbers shared by Format and FloatToStr. Digits are
// rounded half away from zero; a value that rounds to zero has no sign.

// Fixed notation with `decimals` digits after the separator and, when `thousands` is not
// empty, thousands separators in the integer part.
std::string FixedText(double value, int decimals, const std::string& decimalSeparator,
                      const std::string& thousands = {});
// Scientific notation "d.dddE+ddd" with `digits` significant digits.
std::string ScientificText(double value, int digits, const std::string& decimalSeparator);
// General notation with at most `digits` significant digits and no trailing zeros.
std::string GeneralText(double value, int digits, const std::string& decimalSeparator);
