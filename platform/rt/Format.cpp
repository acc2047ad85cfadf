/*
 * Expands a printf-like format text in one pass of a TFormatter. Run copies literal text and hands
 * each '%' to Specifier, which parses index, justification, width and precision, takes an argument
 * and pads what Convert makes of it. Arguments are read through a pointer into the caller's list
 * and a cursor next_ that an index can move back or forward. Malformed specifiers, missing
 * arguments and wrong argument kinds all end in EConvertError.
 */
#include "rt/Format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "rt/FloatText.h"
#include "rt/NumberText.h"
#include "rt/StandardErrors.h"

namespace {

// Walks one format text, taking arguments in order or by index.
class TFormatter {
 public:
  // Holds only a pointer into the list and a reference to the settings, so the formatter must not
  // outlive the Format call that made it.
  TFormatter(std::string_view format, std::initializer_list<TFormatArg> args, const TFormatSettings& settings)
      : format_(format), args_(args.begin()), count_(args.size()), settings_(settings) {}

  std::string Run() {
    std::string result;
    size_t pos = 0;
    while (pos < format_.size()) {
      const size_t percent = format_.find('%', pos);
      if (percent == std::string_view::npos) {
        result += format_.substr(pos);
        break;
      }
      result += format_.substr(pos, percent - pos);
      pos = Specifier(percent + 1, result);
    }
    return result;
  }

 private:
  [[noreturn]] void Invalid() const {
    throw EConvertError("Format '" + std::string(format_) + "' invalid or incompatible with argument");
  }

  const TFormatArg& NextArg() {
    // An index past the end is not checked where it is parsed; it fails here, when the argument is
    // fetched.
    if (next_ >= count_) throw EConvertError("No argument for format '" + std::string(format_) + "'");
    return args_[next_++];
  }

  // A number, "*" (next argument), or nothing.
  std::optional<int> Number(size_t& pos) {
    // A "*" value must be of the Int32 kind, so a 64-bit or unsigned count is rejected; it may be
    // negative, which Specifier reads as left justification.
    if (pos < format_.size() && format_[pos] == '*') {
      ++pos;
      const TFormatArg& arg = NextArg();
      if (arg.Kind() != TFormatArg::TKind::Int32 || arg.SignedValue() > kMaxWidth || arg.SignedValue() < -kMaxWidth)
        Invalid();
      return static_cast<int>(arg.SignedValue());
    }
    const size_t start = pos;
    while (pos < format_.size() && std::isdigit(static_cast<unsigned char>(format_[pos]))) ++pos;
    if (pos == start) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(format_.data() + start, format_.data() + pos, value);
    if (error != std::errc() || value > kMaxWidth) Invalid();
    return value;
  }

  size_t Specifier(size_t pos, std::string& out) {
    if (pos < format_.size() && format_[pos] == '%') {
      out += '%';
      return pos + 1;
    }
    // This first number is an index only when a ':' follows; otherwise it stays as the width,
    // which is why '-' is looked for only when no number came first. Example: "%1:-8s" sets next_
    // to 1, then reads left justification and width 8.
    std::optional<int> number = Number(pos);
    if (pos < format_.size() && format_[pos] == ':') {
      if (!number || *number < 0) Invalid();
      next_ = static_cast<size_t>(*number);
      ++pos;
      number.reset();
    }
    bool left = false;
    if (!number && pos < format_.size() && format_[pos] == '-') {
      left = true;
      ++pos;
    }
    if (!number) number = Number(pos);
    int width = number.value_or(0);
    if (width < 0) {  // a negative width from an argument justifies to the left
      left = true;
      width = -width;
    }
    int precision = -1;
    if (pos < format_.size() && format_[pos] == '.') {
      ++pos;
      // A bare "." means precision 0, and a negative "*" precision is raised to 0.
      precision = std::max(Number(pos).value_or(0), 0);
    }
    if (pos >= format_.size()) Invalid();
    const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format_[pos])));
    const std::string text = Convert(type, precision, NextArg());
    // Padding counts bytes of the converted text and never cuts it: "%3d" of 12345 gives all five
    // digits.
    const size_t pad = width > static_cast<int>(text.size()) ? width - text.size() : 0;
    out += left ? text + std::string(pad, ' ') : std::string(pad, ' ') + text;
    return pos + 1;
  }

  std::string Convert(char type, int precision, const TFormatArg& arg) {
    switch (type) {
      case 'd':
        return Integer(arg, precision, false);
      case 'u':
        return Integer(arg, precision, true);
      case 'x':
        return Hex(arg, precision);
      case 'e':
        // Significant digits default to 15 and are held to 1..18; decimals for f and n default to
        // 2 and are bounded only by kMaxWidth.
        return ScientificText(Real(arg), precision < 0 ? 15 : std::clamp(precision, 1, 18), settings_.DecimalSeparator);
      case 'f':
        return FixedText(Real(arg), precision < 0 ? 2 : precision, settings_.DecimalSeparator);
      case 'g':
        return GeneralText(Real(arg), precision < 0 ? 15 : std::clamp(precision, 1, 18), settings_.DecimalSeparator);
      case 'n':
        return FixedText(Real(arg), precision < 0 ? 2 : precision, settings_.DecimalSeparator,
                         settings_.ThousandSeparator);
      case 'p':
        if (arg.Kind() != TFormatArg::TKind::Pointer) Invalid();
        return HexText(arg.UnsignedValue(), 2 * sizeof(void*));
      case 's': {
        if (arg.Kind() != TFormatArg::TKind::Text) Invalid();
        const std::string_view text = arg.Text();
        // Precision cuts by bytes, not by characters.
        return std::string(precision >= 0 ? text.substr(0, precision) : text);
      }
      default:
        Invalid();
    }
  }

  double Real(const TFormatArg& arg) const {
    switch (arg.Kind()) {
      case TFormatArg::TKind::Double:
        return arg.DoubleValue();
      case TFormatArg::TKind::Int32:
      case TFormatArg::TKind::Int64:
        return static_cast<double>(arg.SignedValue());
      case TFormatArg::TKind::UInt32:
      case TFormatArg::TKind::UInt64:
        return static_cast<double>(arg.UnsignedValue());
      default:
        Invalid();
    }
  }

  std::string Integer(const TFormatArg& arg, int precision, bool asUnsigned) const {
    if (!arg.IsInteger()) Invalid();
    bool negative = false;
    uint64_t magnitude = arg.UnsignedValue();
    if (arg.Kind() == TFormatArg::TKind::Int32 || arg.Kind() == TFormatArg::TKind::Int64) {
      // As unsigned, a negative value reads as its two's complement in its own width.
      const int64_t value = arg.SignedValue();
      negative = value < 0 && !asUnsigned;
      // Negating through uint64_t gives the magnitude even of the most negative 64-bit value. Read
      // as unsigned, an Int32 of -1 gives 4294967295 and an Int64 of -1 gives
      // 18446744073709551615.
      magnitude = negative ? 0 - static_cast<uint64_t>(value)
                  : arg.Kind() == TFormatArg::TKind::Int32 ? static_cast<uint32_t>(value)
                                                           : static_cast<uint64_t>(value);
    }
    std::string digits = std::to_string(magnitude);
    // Zeros go between the sign and the digits: "%.4d" of -5 gives "-0005".
    if (static_cast<int>(digits.size()) < precision) digits.insert(0, precision - digits.size(), '0');
    return (negative ? "-" : "") + digits;
  }

  std::string Hex(const TFormatArg& arg, int precision) const {
    switch (arg.Kind()) {
      case TFormatArg::TKind::Int32:
        // The cast to 32 bits keeps a negative Int32 to its own width, so -1 prints as FFFFFFFF
        // rather than sixteen digits.
        return HexText(static_cast<uint32_t>(arg.SignedValue()), precision);
      case TFormatArg::TKind::Int64:
        return HexText(static_cast<uint64_t>(arg.SignedValue()), precision);
      case TFormatArg::TKind::UInt32:
      case TFormatArg::TKind::UInt64:
        return HexText(arg.UnsignedValue(), precision);
      default:
        Invalid();
    }
  }

  // Upper bound for widths, precisions and indexes, whether written as digits or taken through
  // "*".
  static constexpr int kMaxWidth = 1 << 16;
  std::string_view format_;
  const TFormatArg* args_;
  size_t count_;
  size_t next_ = 0;
  const TFormatSettings& settings_;
};

}  // namespace

std::string Format(std::string_view format, std::initializer_list<TFormatArg> args) {
  return Format(format, args, FormatSettings());
}

std::string Format(std::string_view format, std::initializer_list<TFormatArg> args, const TFormatSettings& settings) {
  return TFormatter(format, args, settings).Run();
}
