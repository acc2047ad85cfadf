/*
 * Converts integers to decimal and hexadecimal text and back, and floating-point values to general
 * notation. StrToInt and StrToIntDef both rely on TryStrToInt, which accepts an optional sign and
 * a "$" or "0x" prefix and checks the 32-bit range.
 */
#include "rt/NumberText.h"

#include <cctype>
#include <charconv>

#include "rt/FloatText.h"
#include "rt/FormatSettings.h"
#include "rt/StandardErrors.h"

std::string IntToStr(int64_t value) { return std::to_string(value); }

std::string HexText(uint64_t value, int digits) {
  char buffer[24];
  // to_chars writes lower-case digits, at most 16 for 64 bits, well within the buffer.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
  std::string text(buffer, end);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Only pads; a value longer than digits is never cut.
  if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
  return text;
}

bool TryStrToInt(std::string_view text, int32_t& value) {
  size_t pos = text.find_first_not_of(' ');
  if (pos == std::string_view::npos) return false;
  // The sign comes before any prefix, so "-$10" gives -16.
  const bool negative = text[pos] == '-';
  if (text[pos] == '-' || text[pos] == '+') ++pos;
  int base = 10;
  if (text.substr(pos, 1) == "$") {
    base = 16;
    pos += 1;
  } else if (text.substr(pos, 2) == "0x" || text.substr(pos, 2) == "0X") {
    base = 16;
    pos += 2;
  }
  const std::string_view digits = text.substr(pos);
  // Rejects a second sign, as in "--5" or "-+5".
  if (digits.empty() || digits[0] == '-' || digits[0] == '+') return false;
  uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  // Trailing characters, blanks included, or a magnitude beyond 64 bits fail here.
  if (error != std::errc() || end != digits.data() + digits.size()) return false;
  // Hexadecimal texts may spell a negative value in two's complement ($FFFFFFFF = -1).
  const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  if (magnitude > limit) return false;
  const int64_t signedValue = base == 16 ? static_cast<int32_t>(static_cast<uint32_t>(magnitude))
                                         : static_cast<int64_t>(magnitude);
  value = static_cast<int32_t>(negative ? -signedValue : signedValue);
  return true;
}

int32_t StrToInt(std::string_view text) {
  int32_t value;
  if (!TryStrToInt(text, value)) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

int32_t StrToIntDef(std::string_view text, int32_t defaultValue) {
  int32_t value;
  return TryStrToInt(text, value) ? value : defaultValue;
}

// Fifteen significant digits, with the separator taken from FormatSettings() on each call.
std::string FloatToStr(double value) { return GeneralText(value, 15, FormatSettings().DecimalSeparator); }
