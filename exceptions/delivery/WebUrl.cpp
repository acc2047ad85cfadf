#include "delivery/WebUrl.h"


namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

bool IsAlphaNumeric(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsSchemeText(std::string_view text) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (!IsAlphaNumeric(c) && c != '-' && c != '.' && c != '+') return false;
  return true;
}

void AppendEscaped(std::string& out, unsigned char c) {
  out += '%';
  out += HexDigits[c >> 4];
  out += HexDigits[c & 15];
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// A port text: 1 to 5 digits making a number below 65536.
bool ReadPort(std::string_view digits, uint16_t& port) {
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  const unsigned long value = std::stoul(std::string(digits));
  if (value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

bool ParseUrl(std::string_view url, TUrlParts& parts) {
  parts = {};
  std::string_view text = Trimmed(url);
  if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  // The program's own form carries the port at the very end.
  bool portGiven = false;
  if (const size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    const std::string_view tail = text.substr(colon + 1);
    if (!tail.empty() && tail.find_first_not_of("0123456789") == std::string_view::npos) {
      if (!ReadPort(tail, parts.Port)) return false;
      portGiven = true;
      text = text.substr(0, colon);
      if (!text.empty() && text.back() == '/') text.remove_suffix(1);
    }
  }
  if (const size_t separator = text.find("://"); separator != std::string_view::npos &&
                                                 IsSchemeText(text.substr(0, separator))) {
    parts.Scheme = text.substr(0, separator);
    text.remove_prefix(separator + 3);
  }
  const size_t slash = text.find('/');
  std::string_view authority = text.substr(0, slash);
  if (slash != std::string_view::npos) parts.Path = text.substr(slash + 1);
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view login = authority.substr(0, at);
    const size_t colon = login.find(':');
    parts.User = DecodeUrlText(login.substr(0, colon));
    if (colon != std::string_view::npos) parts.Password = DecodeUrlText(login.substr(colon + 1));
    authority.remove_prefix(at + 1);
  }
  if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    uint16_t port = 0;
    if (!ReadPort(authority.substr(colon + 1), port)) return false;
    if (!portGiven) parts.Port = port;
    authority = authority.substr(0, colon);
  }
  parts.Host = authority;
  return true;
}

std::string BuildUrl(std::string_view url, std::string_view user, std::string_view password, uint16_t port) {
  std::string result(url);
  if (port != 0) result += ":" + std::to_string(port);
  if (user.empty() && password.empty()) return result;
  const std::string login = EncodeUrlText(user) + ":" + EncodeUrlText(password) + "@";
  const size_t separator = result.find("://");
  result.insert(separator == std::string::npos ? 0 : separator + 3, login);
  return result;
}

std::string EncodeUrlText(std::string_view text) {
  std::string result;
  for (unsigned char c : text) {
    if (IsAlphaNumeric(c)) result += static_cast<char>(c);
    else AppendEscaped(result, c);
  }
  return result;
}

std::string EncodeMailtoText(std::string_view text) {
  std::string result;
  for (unsigned char c : text) {
    if (IsAlphaNumeric(c) || c == '-' || c >= 128) result += static_cast<char>(c);
    else AppendEscaped(result, c);
  }
  return result;
}

std::string DecodeUrlText(std::string_view text) {
  std::string result;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size() && HexValue(text[at + 1]) >= 0 && HexValue(text[at + 2]) >= 0) {
      result += static_cast<char>(HexValue(text[at + 1]) * 16 + HexValue(text[at + 2]));
      at += 2;
    } else {
      result += text[at];
    }
  }
  return result;
}

std::string CleanRequestPath(std::string_view path) {
  std::string result;
  for (unsigned char c : path) {
    if (c <= ' ' || c == 127) AppendEscaped(result, c);
    else result += static_cast<char>(c);
  }
  return result;
}
