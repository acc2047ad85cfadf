#pragma once
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "rt/FormatSettings.h"

// One argument of Format: an integer, a floating-point number, a text or a pointer. A text
// argument refers to the caller's characters, so arguments live only for the call.
class TFormatArg {
 public:
  enum class TKind { Int32, Int64, UInt32, UInt64, Double, Text, Pointer };

  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  TFormatArg(T value) {
    if constexpr (std::is_signed_v<T>) {
      kind_ = sizeof(T) <= 4 ? TKind::Int32 : TKind::Int64;
      signed_ = value;
    } else {
      kind_ = sizeof(T) <= 4 ? TKind::UInt32 : TKind::UInt64;
      unsigned_ = value;
    }
  }
  TFormatArg(double value) : kind_(TKind::Double), double_(value) {}
  TFormatArg(long double value) : kind_(TKind::Double), double_(static_cast<double>(value)) {}
  TFormatArg(const char* text) : kind_(TKind::Text), text_(text ? text : "") {}
  TFormatArg(const std::string& text) : kind_(TKind::Text), text_(text) {}
  TFormatArg(std::string_view text) : kind_(TKind::Text), text_(text) {}
  TFormatArg(const void* pointer) : kind_(TKind::Pointer), unsigned_(reinterpret_cast<uintptr_t>(pointer)) {}
  TFormatArg(bool) = delete;
  TFormatArg(char) = delete;

  TKind Kind() const { return kind_; }
  bool IsInteger() const { return kind_ <= TKind::UInt64; }
  int64_t SignedValue() const { return signed_; }
  uint64_t UnsignedValue() const { return unsigned_; }
  double DoubleValue() const { return double_; }
  std::string_view Text() const { return text_; }

 private:
  TKind kind_;
  int64_t signed_ = 0;
  uint64_t unsigned_ = 0;
  double double_ = 0;
  std::string_view text_;
};

// Printf-like formatting in the run-time dialect:
//   "%" ["index:"] ["-"] [width] ["." precision] type
// index, width and precision may be "*" (taken from the next argument, an integer);
// an index selects the argument and following specifiers continue after it.
//   d  decimal integer; precision = minimum digits (zero padded after the sign)
//   u  unsigned decimal integer (a negative 32-bit value is read as unsigned)
//   x  hexadecimal integer in upper case; precision = minimum digits
//   e  scientific, precision = significant digits (default 15), exponent sign and 3 digits
//   f  fixed, precision = decimals (default 2)
//   g  general: fixed, or scientific for exponents below -4 or from the precision up, with
//      trailing zeros dropped and a bare exponent ("1.5E20"); precision = significant digits (15)
//   n  as f, with thousands separators
//   p  pointer as 8 (16 on 64-bit hosts) upper-case hexadecimal digits
//   s  text; precision = maximum characters
//   %% a percent sign
// Type letters may be upper or lower case. Width pads with blanks on the left, or on the
// right after "-". Floating-point conversions also take integer arguments. A wrong
// argument kind, a missing argument or a malformed specifier raise EConvertError.
std::string Format(std::string_view format, std::initializer_list<TFormatArg> args);
std::string Format(std::string_view format, std::initializer_list<TFormatArg> args,
                   const TFormatSettings& settings);
