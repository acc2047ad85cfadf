/*
 * Reads SMTP replies: the leading numeric code, whether a reply of several lines has fully
 * arrived, and a short refusal text for the user. A reply is made of CR LF lines, and a "-" after
 * a line's code announces more lines.
 */
#include "delivery/SmtpReply.h"

#include <algorithm>

namespace {

constexpr size_t ShownReplyLines = 5, ShownLineLength = 200;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string ShortReply(std::string_view reply) {
  std::string shown;
  size_t start = 0;
  // At most five lines are shown, each cut at 200 characters, and "..." marks anything left over.
  for (size_t lines = 0; start < reply.size() && lines < ShownReplyLines; ++lines) {
    size_t end = reply.find("\r\n", start);
    if (end == std::string_view::npos) end = reply.size();
    if (!shown.empty()) shown += "\r\n";
    shown += reply.substr(start, std::min(end - start, ShownLineLength));
    start = end + 2;
  }
  if (start < reply.size()) shown += "\r\n...";
  return shown;
}

}  // namespace

int SmtpReplyCode(std::string_view reply) {
  // The result is -1 when the reply does not start with a digit. For example, "250 OK" gives 250.
  // Parsing stops once the value passes 99999.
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
    // The first line without a "-" after its code ends the reply, and so does a line without a
    // three-digit code. Only lines ended by CR LF count, so "250-A\r\n250 B" without a final CR LF
    // is incomplete.
    if (!hasCode || line.size() == 3 || line[3] != '-') return true;
  }
  return false;
}

std::string SmtpRefusalText(std::string_view command, std::string_view reply, bool secret) {
  const size_t lineEnd = command.find("\r\n");
  std::string step;
  // An empty command stands for the connection greeting, and a command with text after its first
  // line stands for the message data. Any other command is shown by its first line, cut at 200
  // characters, or as "(hidden)" when it is secret.
  if (command.empty())
    step = "the connection";
  else if (lineEnd != std::string_view::npos && lineEnd + 2 < command.size())
    step = "the message";
  else
    step = "\"" + std::string(secret ? "(hidden)" : command.substr(0, std::min(lineEnd, ShownLineLength))) + "\"";
  return "The server refused " + step + ":\r\n" + ShortReply(reply);
}
