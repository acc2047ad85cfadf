#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The multipart message the SMTP sender carries: a plain-text body, then each attachment
// in Base64.
constexpr std::string_view MimeBoundary = "=_cldmfwqpvrkvgymlavffvxlbun";
constexpr std::string_view MessageIdDomain = "quillory.invalid";

// Every run of control characters (below 32) becomes one blank, so that a header value or
// a command argument stays on its line.
std::string CleanHeaderValue(std::string_view value);

// The From header: a sender holding a double quote or "<" as it stands (cleaned); any
// other as "\"owner\" <sender>".
std::string SenderHeader(std::string_view sender, std::string_view owner);

// The bare address of a From header: the text inside its last "<...>", else the whole
// value trimmed. The MAIL FROM command carries it in angle brackets.
std::string MailFromAddress(std::string_view senderHeader);

// Base64 in lines of 80 characters, each full line followed by CR LF.
std::string EncodeAttachmentLines(std::string_view bytes);

// One attachment part: boundary line, type ("image/png" for a ".png" name), name and
// disposition headers, the encoded bytes.
std::string MimeAttachmentPart(std::string_view name, std::string_view bytes);

struct TMimeMessage {
  std::string Date;      // Internet date form
  std::string From;      // the sender header
  std::string Subject;
  std::string Recipient;
  uint32_t TickCount = 0;  // makes the Message-ID
  std::string Body;
  std::string AttachmentParts;
};

// The header and the parts, ending with the closing boundary line.
std::string BuildMimeMessage(const TMimeMessage& message);

// What follows DATA: the message with every line ended by CR LF (a lone CR or LF becomes
// one), a dot doubled at the start of each line, and the end-of-data line "." (without
// its own line end, which the command adds).
std::string SmtpDataText(std::string_view message);
