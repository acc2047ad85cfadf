#include <gtest/gtest.h>

#include "codecs/Base64.h"
#include "delivery/DeliveryWarning.h"
#include "delivery/DnsMxQuery.h"
#include "delivery/MxResolver.h"
#include "delivery/SmtpSender.h"
#include "delivery/SendProgress.h"
#include "delivery/VeltrixClientSMTP.h"
#include "network/DeliveryServers.h"

namespace {

// Used as the session timeout, kept short so the case whose server never answers ends in "Socket
// timeout." without holding up the run.
constexpr uint32_t ShortTimeout = 1500;

// The name the sender is expected to put after EHLO or HELO. The buffer starts zeroed and one byte
// is held back from gethostname, so the result stays terminated even if the name is cut off.
std::string LocalHost() {
  char name[250] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

class SmtpDelivery : public testing::Test {
 protected:
  void SetUp() override {
    // The warning state is global, so a warning left by an earlier test could otherwise satisfy
    // this test's checks.
    ClearDeliveryWarning();
    log_ = CaptureFolder() + "Report.vxf";
    shot_ = CaptureFolder() + "Screenshot.png";
    std::string bytes;
    // 120 bytes of i*7 wrapped into a char: binary content that begins with a zero byte, so the
    // byte-for-byte comparisons below exercise the attachment encoding rather than plain text.
    for (int i = 0; i < 120; ++i) bytes += static_cast<char>(i * 7);
    WriteFileText(log_, bytes);
    // The PNG signature followed by 200 zero bytes. The test then checks that a .png file goes out
    // as image/png under its own file name.
    WriteFileText(shot_, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, '\0'));
  }

  // Every test starts from this: a fixed sender, the loopback host and the port of the chosen
  // server. MxTimeout is what ResolveMXRecord gets when Direct is set.
  TSmtpSettings Settings(const char* portVariable) {
    TSmtpSettings settings;
    settings.Sender = "bugs@example.test";
    settings.Host = "127.0.0.1";
    settings.Port = ServerPort(portVariable);
    settings.Timeout = ShortTimeout;
    settings.MxTimeout = 600;
    return settings;
  }

  std::string log_, shot_;
};

// The whole command sequence must match: EHLO when a user is set, RSET, then AUTH LOGIN with the
// Base64 user and password, each on its own line, and only then the envelope and DATA.
TEST_F(SmtpDelivery, LoginDialogueIsExactAndKeepsTheMessageWhole) {
  TSmtpSettings settings = Settings("DELIVERY_SMTP_ACCEPT_PORT");
  settings.User = "reporter";
  settings.Password = "s3cret pass";
  // Lines starting with a dot must be doubled on the wire: a bare "." line would otherwise end the
  // DATA section early. The expected capture shows ".hidden" arriving as "..hidden".
  const std::string body = "First line\r\n.\r\n.hidden\r\nlast";
  // The log list holds an empty path, and the send still succeeds, so empty entries are skipped.
  // The subject's CRLF must come out as a space, keeping the Subject header on one line.
  ASSERT_TRUE(SendSmtpReport(settings, {log_, ""}, {shot_}, body, "Crash\r\nreport", "dev@example.test"));
  const std::string capture = CaptureFile("smtp-accept.txt");
  const std::string expectedStart = "EHLO " + LocalHost() + "\r\nRSET\r\nAUTH LOGIN\r\n" +
                                    Base64EncodeString("reporter") + "\r\n" + Base64EncodeString("s3cret pass") +
                                    "\r\nMAIL FROM:<bugs@example.test>\r\nRCPT TO:<dev@example.test>\r\nDATA\r\n";
  // ASSERT, so that the searches below never run on a conversation that went wrong at its start.
  ASSERT_EQ(capture.substr(0, expectedStart.size()), expectedStart);
  EXPECT_NE(capture.find("\r\nSubject: Crash report\r\n"), std::string::npos);
  EXPECT_NE(capture.find("\r\nFirst line\r\n..\r\n..hidden\r\nlast\r\n"), std::string::npos);
  EXPECT_NE(capture.find("filename=\"Report.vxf\""), std::string::npos);
  EXPECT_NE(capture.find("Content-Type: image/png;\r\n        name=\"Screenshot.png\""), std::string::npos);
  // The message must end with the closing MIME boundary and then the lone "." that ends DATA.
  EXPECT_TRUE(capture.ends_with("\r\n--=_cldmfwqpvrkvgymlavffvxlbun--\r\n.\r\n"));
}

TEST_F(SmtpDelivery, WithoutLoginTheSessionSaysHelo) {
  // No User is set here, so the session must greet with HELO and leave out AUTH entirely.
  // Everything before DATA is compared.
  ASSERT_TRUE(SendSmtpReport(Settings("DELIVERY_SMTP_ACCEPT_PORT"), {}, {}, "b", "s", "dev@example.test"));
  const std::string capture = CaptureFile("smtp-accept.txt");
  EXPECT_EQ(capture.substr(0, capture.find("DATA")),
            "HELO " + LocalHost() + "\r\nRSET\r\nMAIL FROM:<bugs@example.test>\r\nRCPT TO:<dev@example.test>\r\n");
}

TEST_F(SmtpDelivery, RealServerReceivesEachRecipientAndTheAttachmentsIntact) {
  // The recipient list has a blank entry and a trailing separator; only the two real addresses
  // must get mail. The subject's %NOSUCHVAR% must arrive unexpanded.
  ASSERT_TRUE(SendSmtpReport(Settings("DELIVERY_AIOSMTPD_PORT"), {log_}, {shot_}, "See attached.", "Bug %NOSUCHVAR%",
                             "one@example.test; ;two@example.test;"));
  // The server writes one folder per recipient, and each is waited for, because it may finish
  // writing after SendSmtpReport returns.
  for (const char* folder : {"mail-one@example.test.done\\", "mail-two@example.test.done\\"}) {
    ASSERT_TRUE(WaitForCapture(folder)) << folder;
    const std::string envelope = CaptureFile(std::string(folder) + "envelope.txt");
    EXPECT_NE(envelope.find("from=bugs@example.test\n"), std::string::npos) << envelope;
    EXPECT_NE(envelope.find("subject=Bug %NOSUCHVAR%\n"), std::string::npos) << envelope;
    // Both attachments must come back byte for byte equal to the files that were sent.
    EXPECT_TRUE(CaptureFile(std::string(folder) + "Report.vxf") == ReadFileText(log_));
    EXPECT_TRUE(CaptureFile(std::string(folder) + "Screenshot.png") == ReadFileText(shot_));
  }
}

// The warning (what a message box shows) says in a few lines what failed; the whole
// conversation, the message with its Base64 attachment included, is kept as the transcript.
TEST_F(SmtpDelivery, FailuresAreShortWarningsWithTheTranscriptApartAndNoCredentials) {
  // Each server port misbehaves in its own way. "shows" is the expected start of the warning, and
  // "logged" is text that must appear somewhere in the transcript.
  struct Case {
    const char* port;
    const char* shows;
    const char* logged;
  } cases[] = {
      {"DELIVERY_SMTP_DOWN_PORT", "[SMTP] Connection error: ", ""},
      {"DELIVERY_SMTP_SILENT_PORT", "[SMTP] Socket timeout.", "Connected to 127.0.0.1 port "},
      {"DELIVERY_SMTP_REJECT_PORT", "[SMTP] The server refused \"RCPT TO:<dev@example.test>\":\r\n550 no such user",
       "RCPT TO:<dev@example.test>\r\n550 no such user\r\n"},
      {"DELIVERY_SMTP_REJECTDATA_PORT", "[SMTP] The server refused the message:\r\n554 5.7.1 message refused",
       "Content-Transfer-Encoding: base64"},
      {"DELIVERY_SMTP_CLOSEDATA_PORT", "[SMTP] ", "354 go ahead"},
  };
  // A 3000-byte attachment of i*13 bytes, so the transcript holds a long Base64 body while the
  // warning must still stay under 300 characters.
  std::string attachment;
  for (int i = 0; i < 3000; ++i) attachment += static_cast<char>(i * 13);
  WriteFileText(log_, attachment);
  for (const Case& c : cases) {
    ClearDeliveryWarning();
    TSmtpSettings settings = Settings(c.port);
    settings.User = "reporter";
    settings.Password = "s3cret pass";
    EXPECT_FALSE(SendSmtpReport(settings, {log_}, {}, "b", "s", "dev@example.test")) << c.port;
    const std::string warning = LastDeliveryWarningText(), transcript = LastDeliveryTranscript();
    EXPECT_EQ(LastDeliveryWarningCode(), TDeliveryWarningCode::EmailSMTP) << c.port;
    // rfind with position 0 is a starts-with test: it returns 0 only when the warning begins with
    // c.shows.
    EXPECT_EQ(warning.rfind(c.shows, 0), 0u) << warning;
    EXPECT_LT(warning.size(), 300u) << warning;
    EXPECT_NE(transcript.find(c.logged), std::string::npos) << c.port << ": " << transcript;
    // The AUTH lines carry the credentials as Base64, so those exact strings must appear in
    // neither the warning nor the transcript in any failure case.
    for (const std::string& secret : {Base64EncodeString("reporter"), Base64EncodeString("s3cret pass")}) {
      EXPECT_EQ(warning.find(secret), std::string::npos) << warning;
      EXPECT_EQ(transcript.find(secret), std::string::npos) << transcript;
    }
  }
}

// A mail that would go without a file it was given is not sent at all.
TEST_F(SmtpDelivery, AnAttachmentThatCannotBeReadFailsTheMail) {
  const std::string missing = CaptureFolder() + "missing.bin";
  // The first file exists and the second does not. The whole send must fail before anything is
  // mailed, with a warning that names the unreadable path.
  EXPECT_FALSE(SendSmtpReport(Settings("DELIVERY_SMTP_ACCEPT_PORT"), {log_, missing}, {}, "b", "s", "dev@example.test"));
  EXPECT_EQ(LastDeliveryWarningText(), "[SMTP] Cannot read the attachment \"" + missing + "\".");
}

TEST_F(SmtpDelivery, OneRecipientAcceptedIsEnough) {
  TSmtpSettings settings = Settings("DELIVERY_AIOSMTPD_PORT");
  // The first recipient is malformed, yet the send still counts as a success because the second
  // one is accepted.
  EXPECT_TRUE(SendSmtpReport(settings, {}, {}, "b", "s", "bad@@;ok@example.test"));
}

// Stands in for the send-progress dialog running modelessly on the sending thread (a
// message-only window: these tests run without a display): it notes which mails the
// server had received when it was told to close, and destroys itself then.
class TInlineProgressWindow {
 public:
  // The window is message-only (HWND_MESSAGE), so it needs no display. It is passed with true to
  // SetSendProgressWindow, as the inline progress dialog would be.
  TInlineProgressWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = "InlineProgressWindow";
    RegisterClassA(&windowClass);
    window_ = CreateWindowA("InlineProgressWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetSendProgressWindow(window_, true);
  }
  // The window may already have destroyed itself in Procedure, so it is destroyed here only if it
  // still exists, and the progress window is then unset.
  ~TInlineProgressWindow() {
    if (IsWindow(window_)) DestroyWindow(window_);
    SetSendProgressWindow(nullptr);
  }
  // A static member, because the static window procedure has no instance to write to. Tests read
  // it after the send.
  static inline std::string receivedAtClose;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Any message other than the close request gets the default handling. On the close request,
    // the server's received list is copied at that moment, and the window destroys itself as the
    // real dialog would.
    if (message != SendProgressCloseMessage) return DefWindowProcA(window, message, wParam, lParam);
    receivedAtClose = CaptureFile("received.txt");
    DestroyWindow(window);
    return 0;
  }

  HWND window_;
};

TEST_F(SmtpDelivery, AProgressWindowOnTheSendingThreadEndsWithTheFirstSession) {
  TInlineProgressWindow window;
  // Two recipients mean two sessions. The close request must arrive after the first session is
  // delivered and before the second.
  EXPECT_TRUE(SendSmtpReport(Settings("DELIVERY_AIOSMTPD_PORT"), {}, {}, "b", "s", "inline1@example.test;inline2@example.test"));
  EXPECT_NE(TInlineProgressWindow::receivedAtClose.find("inline1@example.test\n"), std::string::npos);
  EXPECT_EQ(TInlineProgressWindow::receivedAtClose.find("inline2@example.test"), std::string::npos);
  // Checked while `window` is still alive, so the null progress window here comes from the sending
  // side, not from the destructor.
  EXPECT_EQ(SendProgressWindow(), nullptr);
}

TEST(MxLookup, LowestPreferenceExchangeFromTheLocalServer) {
  // Both a full address and a bare domain are accepted; the part after '@' is looked up, and the
  // lowest-preference exchanger wins.
  EXPECT_EQ(ResolveMXRecord("someone@example.test", 600), "mx1.example.test");
  EXPECT_EQ(ResolveMXRecord("example.test", 600), "mx1.example.test");
}

TEST(MxLookup, UnknownDomainsAndSilentServersEndInAnError) {
  // One domain the DNS server does not know, and one whose server never answers. Each must end in
  // EVeltrixSocketError; returning normally is reported as a failure.
  for (const char* address : {"a@missing.test", "a@nomx.test"}) {
    try {
      ResolveMXRecord(address, 300);
      ADD_FAILURE() << address;
    } catch (const EVeltrixSocketError& error) {
      // address + 2 skips the leading "a@", which leaves the domain as it must appear in the
      // message.
      EXPECT_EQ(error.Message(), "Cannot resolve the \"" + std::string(address + 2) + "\" MX record.");
    }
  }
  // The silent second server saw the query, byte for byte. It keeps the last query it got:
  // on a loaded machine "missing.test" may reach it too, and its thread may write a little
  // after the lookup gave up.
  const std::string expected = BuildMxQuery("nomx.test");
  std::string seen;
  // Polls for up to 2000 rounds of Sleep(10), stopping as soon as the stored query equals the
  // expected bytes, because the server thread may write after the lookup has given up.
  for (int round = 0; round < 2000 && seen != expected; ++round, Sleep(10)) seen = CaptureFile("dns-query.bin");
  EXPECT_EQ(seen, expected);
}

TEST_F(SmtpDelivery, DirectDeliveryGoesToTheMailExchanger) {
  TSmtpSettings settings = Settings("DELIVERY_AIOSMTPD_PORT");
  // With Direct set, Host names a domain that cannot resolve. The send succeeding shows that the
  // exchanger from the MX lookup is contacted instead.
  settings.Direct = true;
  settings.Host = "ignored.invalid";
  settings.User = "never used";
  ASSERT_TRUE(SendSmtpReport(settings, {}, {}, "direct", "Direct", "dev@example.test"));

  ClearDeliveryWarning();
  // One recipient whose domain has no MX record fails the whole send, and the warning names that
  // domain.
  EXPECT_FALSE(SendSmtpReport(settings, {}, {}, "direct", "Direct", "dev@example.test;x@missing.test"));
  EXPECT_EQ(LastDeliveryWarningText(), "[SMTP] Cannot resolve the \"missing.test\" MX record.");
}

}  // namespace
