#pragma once
#include <string_view>

// The code of an SMTP reply: the number formed by its leading digits; -1 when it does not
// begin with a digit. Only the first line of a multi-line reply counts.
int SmtpReplyCode(std::string_view reply);

// Whether the text holds a whole reply: a line of three digits followed by a blank (or
// nothing) and ended by CR LF; lines of "ddd-" go on.
bool SmtpReplyComplete(std::string_view reply);
