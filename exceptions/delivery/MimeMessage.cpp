/*
 * Builds the text of a multipart MIME mail: headers cleaned of control bytes, a plain-text body,
 * Base64 attachment parts separated by MimeBoundary, and a closing boundary. SmtpDataText then
 * turns a finished message into the body of an SMTP DATA command. SenderHeader forms the From
 * header, and MailFromAddress takes the bare address back out of such a header.
 */
#include "delivery/MimeMessage.h"

#include "codecs/Base64.h"

namespace {

constexpr size_t Base64LineLength = 80;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// True only for a four-character extension equal to ".PNG" in any letter case: "shot.Png" passes,
// "a.pngx" does not.
bool IsPngName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.size() - dot != 4) return false;
  std::string extension(name.substr(dot));
  for (char& c : extension) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return extension == ".PNG";
}

}  // namespace

// Each run of bytes below 32 becomes one blank, so "a\r\nb" gives "a b" and a value cannot start a
// new header line. Byte 127 and bytes above it are kept.
std::string CleanHeaderValue(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  bool inControlRun = false;
  for (char c : value) {
    const bool control = static_cast<unsigned char>(c) < 32;
    if (control && !inControlRun) result += ' ';
    if (!control) result += c;
    inControlRun = control;
  }
  return result;
}

std::string SenderHeader(std::string_view sender, std::string_view owner) {
  // A sender that holds a quote or "<" is taken as a complete header already; otherwise owner and
  // sender give `"owner" <sender>`.
  if (sender.find('"') != std::string_view::npos || sender.find('<') != std::string_view::npos)
    return CleanHeaderValue(sender);
  return "\"" + CleanHeaderValue(owner) + "\" <" + CleanHeaderValue(sender) + ">";
}

std::string MailFromAddress(std::string_view senderHeader) {
  // The address runs from the last "<" up to the next ">", or to the end; without any "<", the
  // whole header is used, trimmed.
  const size_t open = senderHeader.rfind('<');
  if (open != std::string_view::npos) {
    const size_t close = senderHeader.find('>', open);
    return CleanHeaderValue(Trimmed(senderHeader.substr(open + 1, close == std::string_view::npos ? close : close - open - 1)));
  }
  return CleanHeaderValue(Trimmed(senderHeader));
}

std::string EncodeAttachmentLines(std::string_view bytes) {
  const std::string encoded = Base64EncodeBuffer(bytes.data(), bytes.size());
  std::string result;
  result.reserve(encoded.size() + encoded.size() / Base64LineLength * 2);
  // Lines are 80 characters long. Only full lines get "\r\n"; MimeAttachmentPart adds the line end
  // after the last one.
  for (size_t at = 0; at < encoded.size(); at += Base64LineLength) {
    const std::string_view line = std::string_view(encoded).substr(at, Base64LineLength);
    result += line;
    if (line.size() == Base64LineLength) result += "\r\n";
  }
  return result;
}

std::string MimeAttachmentPart(std::string_view name, std::string_view bytes) {
  const std::string cleanName = CleanHeaderValue(name);
  // Each part starts with "\r\n--" and the boundary, so it can directly follow the body or the
  // previous part.
  std::string part = "\r\n--";
  part += MimeBoundary;
  part += "\r\nContent-Type: ";
  part += IsPngName(name) ? "image/png" : "application/octet-stream";
  part += ";\r\n        name=\"" + cleanName + "\"\r\n";
  part += "Content-Transfer-Encoding: base64\r\n";
  part += "Content-Disposition: attachment;\r\n";
  part += "        filename=\"" + cleanName + "\"\r\n\r\n";
  part += EncodeAttachmentLines(bytes);
  part += "\r\n";
  return part;
}

std::string BuildMimeMessage(const TMimeMessage& message) {
  const std::string boundary(MimeBoundary);
  std::string text;
  // Date and From are inserted unchanged, while Subject and To are cleaned.
  text += "Date: " + message.Date + "\r\n";
  text += "From: " + message.From + "\r\n";
  text += "Subject: " + CleanHeaderValue(message.Subject) + "\r\n";
  text += "To: <" + CleanHeaderValue(message.Recipient) + ">\r\n";
  text += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\";\r\nMIME-Version: 1.0\r\n";
  // The Message-ID is formed from TickCount and MessageIdDomain.
  text += "Message-ID: <" + std::to_string(message.TickCount) + "@" + std::string(MessageIdDomain) + ">\r\n";
  text += "\r\n";
  text += "This is a multi-part message in MIME format\r\n\r\n--" + boundary + "\r\n";
  text += "Content-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\n";
  text += message.Body + "\r\n";
  text += message.AttachmentParts;
  text += "--" + boundary + "--\r\n";
  return text;
}

// "\r\n", a lone "\r" and a lone "\n" each become "\r\n", and a "." at the start of a line is
// doubled. An unterminated last line gets "\r\n", then the lone "." that ends DATA follows with no
// line end after it: "a\n.b" gives "a\r\n..b\r\n.".
std::string SmtpDataText(std::string_view message) {
  std::string result;
  result.reserve(message.size() + message.size() / 64 + 3);
  bool lineStart = true;
  for (size_t at = 0; at < message.size(); ++at) {
    const char c = message[at];
    if (c == '\r' || c == '\n') {
      // "\r\n" counts as one line end, while "\n\r" counts as two.
      if (c == '\r' && at + 1 < message.size() && message[at + 1] == '\n') ++at;
      result += "\r\n";
      lineStart = true;
      continue;
    }
    if (lineStart && c == '.') result += '.';
    result += c;
    lineStart = false;
  }
  if (!lineStart) result += "\r\n";
  result += '.';
  return result;
}
