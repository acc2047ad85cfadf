#include "delivery/SmtpReply.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int SmtpReplyCode(std::string_view reply) {
  int code = -1;
  for (char c : reply) {
    if (!IsDigit(c)) break;
    code = (code < 0 ? 0 : code) * 10 + (c - '0');
    if (code > 99999) break;
  }
  return code;
}

bool SmtpReplyComplete(std::string_view reply) {
  size_t start = 0;
  for (size_t end; (end = reply.find("\r\n", start)) != std::string_view::npos; start = end + 2) {
    const std::string_view line = reply.substr(start, end - start);
    const bool hasCode = line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]);
    if (!hasCode || line.size() == 3 || line[3] != '-') return true;
  }
  return false;
}
