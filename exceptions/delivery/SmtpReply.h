#pragma once
#include <string>
#include <string_view>

// The code of an SMTP reply: the number formed by its leading digits; -1 when it does not
// begin with a digit. Only the first line of a multi-line reply counts.
int SmtpReplyCode(std::string_view reply);

// Whether the text holds a whole reply: a line of three digits followed by a blank (or
// nothing) and ended by CR LF; lines of "ddd-" go on.
bool SmtpReplyComplete(std::string_view reply);

// What a refused step was, in a few lines for a message box: the command's first line
// (a secret one as "(hidden)"; a command of several lines is the message itself) and the
// server's reply, at most 5 lines of at most 200 characters; an empty command stands for
// the greeting.
std::string SmtpRefusalText(std::string_view command, std::string_view reply, bool secret);
