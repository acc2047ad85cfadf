/*
 * Produces fixed, scientific and general decimal text for a double by working on a string of
 * decimal digits rather than on the binary value. Decompose writes the magnitude as 31 significant
 * digits plus a decimal exponent, and RoundTo cuts and rounds that string in place. The three
 * builders then read it back through DigitAt, which yields '0' for any position outside the
 * string. NaN and infinities are answered before any digits are made.
 */
#include "rt/FloatText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// |value| = 0.d1 d2 d3 ... x 10^exponent; no digits for zero.
struct TDecimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// Precision 30 gives one digit, the point and 30 more; dropping the point and adding one to the
// exponent gives the 0.ddd form. Example: 123.45 yields digits "12345…" and exponent 3.
TDecimal Decompose(double value) {
  TDecimal result;
  result.negative = std::signbit(value);
  if (value == 0) return result;
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 30).ptr;
  const std::string text(buffer, end);  // "d.ddd...e+XX"
  const size_t e = text.find('e');
  result.digits = text.substr(0, 1) + text.substr(2, e - 2);
  result.exponent = std::atoi(text.c_str() + e + 1) + 1;
  return result;
}

// Keeps the first `keep` digits, rounding half away from zero.
void RoundTo(TDecimal& d, int keep) {
  // The added zero takes a carry: 9.96 kept to 2 digits becomes "0996" with keep 3, and rounds to
  // "100" with exponent 2, that is 10.
  d.digits.insert(d.digits.begin(), '0');
  ++d.exponent;
  ++keep;
  // Only a negative keep lands here; with keep 0 the first digit can still round the added zero up
  // to 1, so 0.6 with no decimals gives 1.
  if (keep <= 0) {
    d.digits.clear();
    return;
  }
  if (static_cast<size_t>(keep) < d.digits.size()) {
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    for (int i = keep - 1; up && i >= 0; --i) {
      if (d.digits[i] == '9') {
        d.digits[i] = '0';
      } else {
        ++d.digits[i];
        break;
      }
    }
  }
  if (d.digits[0] == '0') {
    d.digits.erase(d.digits.begin());
    --d.exponent;
  }
  // Emptied so that a value rounded to zero prints without a sign.
  if (d.digits.find_first_not_of('0') == std::string::npos) d.digits.clear();
}

char DigitAt(const TDecimal& d, int position) {  // position 0 is the first digit
  return position >= 0 && static_cast<size_t>(position) < d.digits.size() ? d.digits[position] : '0';
}

std::string SpecialText(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

std::string Signed(const TDecimal& d, std::string text) {
  return d.negative && !d.digits.empty() ? "-" + text : text;
}

std::string Grouped(const std::string& integer, const std::string& separator) {
  if (separator.empty()) return integer;
  std::string result;
  for (size_t i = 0; i < integer.size(); ++i) {
    if (i > 0 && (integer.size() - i) % 3 == 0) result += separator;
    result += integer[i];
  }
  return result;
}

std::string FixedDigits(const TDecimal& d, int decimals, const std::string& decimalSeparator,
                        const std::string& thousands) {
  std::string integer;
  // With exponent 0 or below there is no integer digit, and DigitAt pads the places before the
  // first digit: 0.05 at 3 decimals reads positions -1, 0 and 1 as "050".
  for (int i = 0; i < d.exponent; ++i) integer += DigitAt(d, i);
  if (integer.empty()) integer = "0";
  std::string text = Grouped(integer, thousands);
  if (decimals > 0) {
    text += decimalSeparator;
    for (int i = 0; i < decimals; ++i) text += DigitAt(d, d.exponent + i);
  }
  return text;
}

std::string ExponentText(int exponent, bool alwaysSigned, int minDigits) {
  std::string digits = std::to_string(std::abs(exponent));
  if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, minDigits - digits.size(), '0');
  if (exponent < 0) return "E-" + digits;
  return alwaysSigned ? "E+" + digits : "E" + digits;
}

}  // namespace

std::string FixedText(double value, int decimals, const std::string& decimalSeparator, const std::string& thousands) {
  if (!std::isfinite(value)) return SpecialText(value);
  TDecimal d = Decompose(value);
  RoundTo(d, d.exponent + decimals);
  return Signed(d, FixedDigits(d, decimals, decimalSeparator, thousands));
}

std::string ScientificText(double value, int digits, const std::string& decimalSeparator) {
  if (!std::isfinite(value)) return SpecialText(value);
  TDecimal d = Decompose(value);
  RoundTo(d, digits);
  std::string text(1, DigitAt(d, 0));
  if (digits > 1) text += decimalSeparator;
  for (int i = 1; i < digits; ++i) text += DigitAt(d, i);
  return Signed(d, text + ExponentText(d.digits.empty() ? 0 : d.exponent - 1, true, 3));
}

std::string GeneralText(double value, int digits, const std::string& decimalSeparator) {
  if (!std::isfinite(value)) return SpecialText(value);
  TDecimal d = Decompose(value);
  RoundTo(d, digits);
  if (d.digits.empty()) return "0";
  while (d.digits.back() == '0') d.digits.pop_back();
  const int exponent = d.exponent - 1;
  // 0.00012 (exponent -4) stays fixed, while 1.5e20 at 15 digits becomes "1.5E20".
  if (exponent < -4 || exponent >= digits) {
    std::string text = d.digits.substr(0, 1);
    if (d.digits.size() > 1) text += decimalSeparator + d.digits.substr(1);
    return Signed(d, text + ExponentText(exponent, false, 1));
  }
  // 0.00012 keeps digits "12" at exponent -3, so 2 - (-3) = 5 decimals.
  const int decimals = std::max(0, static_cast<int>(d.digits.size()) - d.exponent);
  return Signed(d, FixedDigits(d, decimals, decimalSeparator, {}));
}
