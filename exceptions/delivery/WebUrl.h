#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct TUrlParts {
  std::string Scheme;
  std::string User;
  std::string Password;
  uint16_t Port = 0;  // 0: none given
  std::string Host;
  std::string Path;  // without the leading and the final "/"
};

// Splits "scheme://user:password@host:port/path" (every part but the host optional). A
// port may also follow the whole text (":port" after the path: the form BuildUrl makes).
// User and password are percent-decoded. False when a port is not a number below 65536.
bool ParseUrl(std::string_view url, TUrlParts& parts);

// Puts login and port into one URL: ":port" appended (when not 0), and
// "user:password@" (percent-encoded) after "://", or in front when there is none.
std::string BuildUrl(std::string_view url, std::string_view user, std::string_view password, uint16_t port);

// Letters and digits stay; every other byte becomes "%" and two upper-case hex digits.
std::string EncodeUrlText(std::string_view text);
// As EncodeUrlText, but "-" and every byte of 128 or above stay too (mailto links).
std::string EncodeMailtoText(std::string_view text);
// "%XX" sequences back to bytes; anything else as it stands.
std::string DecodeUrlText(std::string_view text);
// A request path safe to put on the request line: control characters and blanks encoded.
std::string CleanRequestPath(std::string_view path);
