#pragma once
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

// Conversions between numbers and their decimal or hexadecimal texts.

std::string IntToStr(int64_t value);

// Upper-case hexadecimal digits, at least `digits` of them; a negative value shows its
// two's complement in the width of its type.
std::string HexText(uint64_t value, int digits);
template <std::integral T>
std::string IntToHex(T value, int digits) {
  using TUnsigned = std::make_unsigned_t<T>;
  return HexText(static_cast<TUnsigned>(value), digits);
}

// A 32-bit integer: optional leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$" or "0x". Anything else, or a value outside the 32-bit
// range, raises EConvertError "'text' is not a valid integer value".
int32_t StrToInt(std::string_view text);
bool TryStrToInt(std::string_view text, int32_t& value);
int32_t StrToIntDef(std::string_view text, int32_t defaultValue);

// General notation with up to 15 significant digits, using the default format settings'
// decimal separator ("0.1", "1234.5", "1E20").
std::string FloatToStr(double value);
