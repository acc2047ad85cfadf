#include "delivery/MimeMessage.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "delivery/SmtpReply.h"

namespace {

TEST(MimeMessage, Base64LinesOfEightyCharacters) {
  struct Case {
    size_t bytes;
    std::string_view layout;  // line lengths, "|" where a line end follows
  } cases[] = {{57, "76"}, {60, "80|"}, {120, "80|80|"}, {0, ""}, {61, "80|4"}};
  for (const Case& c : cases) {
    const std::string encoded = EncodeAttachmentLines(std::string(c.bytes, 'q'));
    std::string layout;
    size_t start = 0;
    for (size_t end; (end = encoded.find("\r\n", start)) != std::string::npos; start = end + 2)
      layout += std::to_string(end - start) + "|";
    if (start < encoded.size()) layout += std::to_string(encoded.size() - start);
    EXPECT_EQ(layout, c.layout) << c.bytes << " bytes";
  }
}

TEST(MimeMessage, HeaderValuesStayOnOneLine) {
  EXPECT_EQ(CleanHeaderValue("Crash\r\nBcc: victim@example.test"), "Crash Bcc: victim@example.test");
  EXPECT_EQ(CleanHeaderValue("a\t\tb"), "a b");
}

TEST(MimeMessage, SenderAndMailFromAddress) {
  struct Case {
    std::string_view sender, from, address;
  } cases[] = {
      {"bugs@example.test", "\"Ann Owner\" <bugs@example.test>", "bugs@example.test"},
      {"<bugs@example.test>", "<bugs@example.test>", "bugs@example.test"},
      {"Bugs <bugs@example.test>", "Bugs <bugs@example.test>", "bugs@example.test"},
      {"\"Bugs\" <bugs@example.test>", "\"Bugs\" <bugs@example.test>", "bugs@example.test"},
      {"bugs@example.test\r\nRCPT TO:<x@y>", "bugs@example.test RCPT TO:<x@y>", "x@y"},
  };
  for (const Case& c : cases) {
    const std::string from = SenderHeader(c.sender, "Ann Owner");
    EXPECT_EQ(from, c.from);
    EXPECT_EQ(MailFromAddress(from), c.address) << c.sender;
    EXPECT_EQ(MailFromAddress(from).find_first_of("\r\n"), std::string::npos);
  }
}

TEST(MimeMessage, MessageLayout) {
  const TMimeMessage message{"Sat, 12 Dec 2026 15:07:17 +0100", "\"A\" <a@example.test>", "Crash\nreport",
                             "b@example.test", 4242, "Body text", MimeAttachmentPart("Shot.PNG", "xyz")};
  const std::string expected =
      "Date: Sat, 12 Dec 2026 15:07:17 +0100\r\n"
      "From: \"A\" <a@example.test>\r\n"
      "Subject: Crash report\r\n"
      "To: <b@example.test>\r\n"
      "Content-Type: multipart/mixed; boundary=\"=_cldmfwqpvrkvgymlavffvxlbun\";\r\n"
      "MIME-Version: 1.0\r\n"
      "Message-ID: <4242@quillory.invalid>\r\n"
      "\r\n"
      "This is a multi-part message in MIME format\r\n"
      "\r\n"
      "--=_cldmfwqpvrkvgymlavffvxlbun\r\n"
      "Content-Type: text/plain\r\n"
      "Content-Transfer-Encoding: 7bit\r\n"
      "\r\n"
      "Body text\r\n"
      "\r\n"
      "--=_cldmfwqpvrkvgymlavffvxlbun\r\n"
      "Content-Type: image/png;\r\n"
      "        name=\"Shot.PNG\"\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment;\r\n"
      "        filename=\"Shot.PNG\"\r\n"
      "\r\n"
      "eHl6\r\n"
      "--=_cldmfwqpvrkvgymlavffvxlbun--\r\n";
  EXPECT_EQ(BuildMimeMessage(message), expected);
  EXPECT_NE(MimeAttachmentPart("log.vxf", "").find("application/octet-stream"), std::string::npos);
}

TEST(MimeMessage, DataTextCannotEndEarly) {
  EXPECT_EQ(SmtpDataText("a\r\n.\r\nb\r\n"), "a\r\n..\r\nb\r\n.");
  EXPECT_EQ(SmtpDataText(".start\n.\nend"), "..start\r\n..\r\nend\r\n.");
  EXPECT_EQ(SmtpDataText("x\r.\rMAIL FROM:<y>\r\n"), "x\r\n..\r\nMAIL FROM:<y>\r\n.");
}

TEST(SmtpReply, CodesAndCompleteReplies) {
  EXPECT_EQ(SmtpReplyCode("250-first\r\n250 last\r\n"), 250);
  EXPECT_EQ(SmtpReplyCode("ready"), -1);
  EXPECT_TRUE(SmtpReplyComplete("220 ready\r\n"));
  EXPECT_TRUE(SmtpReplyComplete("250-a\r\n250-b\r\n250 c\r\n"));
  EXPECT_TRUE(SmtpReplyComplete("354\r\n"));
  EXPECT_FALSE(SmtpReplyComplete("250-a\r\n250-b\r\n"));
  EXPECT_FALSE(SmtpReplyComplete("250 no line end yet"));
}

// What a message box shows of a refusal: the step and at most five lines of the reply,
// never the message text or a login line.
TEST(SmtpReply, RefusalsNameTheStepAndTheReplyInAFewLines) {
  std::string longReply;
  for (int i = 0; i < 8; ++i) longReply += "550-line " + std::to_string(i) + std::string(300, 'x') + "\r\n";
  struct Case {
    std::string command, reply;
    bool secret;
    std::string expected;
  } cases[] = {
      {"RCPT TO:<a@b.test>\r\n", "550 no such user\r\n", false, "The server refused \"RCPT TO:<a@b.test>\":\r\n550 no such user"},
      {"c2VjcmV0\r\n", "535 bad\r\n", true, "The server refused \"(hidden)\":\r\n535 bad"},
      {"Date: x\r\nFrom: y\r\n\r\nQUJD\r\n.\r\n", "554 refused\r\n", false, "The server refused the message:\r\n554 refused"},
      {"", "421 busy\r\n", false, "The server refused the connection:\r\n421 busy"},
  };
  for (const Case& c : cases) EXPECT_EQ(SmtpRefusalText(c.command, c.reply, c.secret), c.expected) << c.command;
  const std::string shown = SmtpRefusalText("DATA\r\n", longReply, false);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 6) << shown;  // the step, five lines, "..."
  EXPECT_TRUE(shown.ends_with("\r\n..."));
  EXPECT_LT(shown.size(), 1100u);
}

}  // namespace
