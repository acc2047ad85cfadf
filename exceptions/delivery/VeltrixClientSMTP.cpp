#include "delivery/VeltrixClientSMTP.h"

#include <algorithm>

#include "delivery/SmtpReply.h"

bool TVeltrixClientSMTP::AnswerComplete(const std::string& received) const { return SmtpReplyComplete(received); }

bool TVeltrixClientSMTP::ReplyAccepted(std::initializer_list<int> accepted) {
  lastReply_ = ReadReply();
  const int code = SmtpReplyCode(lastReply_);
  return std::find(accepted.begin(), accepted.end(), code) != accepted.end();
}

void TVeltrixClientSMTP::Connect() {
  TVeltrixClientSocket::Connect();
  if (!ReplyAccepted({220})) RaiseError(SmtpRefusalText("", lastReply_, false));
}

void TVeltrixClientSMTP::SendCommand(const std::string& command, std::initializer_list<int> accepted, bool secret) {
  const bool hasLineEnd = command.size() >= 2 && command.compare(command.size() - 2, 2, "\r\n") == 0;
  const std::string line = hasLineEnd ? command : command + "\r\n";
  const bool sentAll = SendText(line) == line.size();
  if (sentAll) AppendTranscript(secret ? "(hidden)\r\n" : line);
  if (!sentAll) RaiseError(SmtpRefusalText(line, "(not sent in full)", secret));
  if (!ReplyAccepted(accepted)) RaiseError(SmtpRefusalText(line, lastReply_, secret));
}
