/*
 * Runs whole report deliveries against the local servers and checks the outcome: the result, the
 * delivery warning, the temporary files and the archive kept after a failure. The transports
 * covered are SMTP mail, MX-based mail, HTTP, HTTPS and FTP upload, and a tracker post. SetUp
 * builds fresh options and a file set inside the capture folder and turns on keeping failed
 * archives. UseSmtp and UseWeb pick a transport and its server port. Send runs one TReportDelivery
 * with short SMTP timeouts and records where the archive was kept. Tests that loop over cases call
 * SetUp again for each one, so no settings carry over.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "delivery/DeliveryWarning.h"
#include "delivery/KeptArchive.h"
#include "delivery/ReportDelivery.h"
#include "network/DeliveryServers.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"

namespace {

// Lists the .zip names in a folder, sorted so results compare in a fixed order. The folder must
// end with a backslash because the pattern is appended directly; no match gives an empty list.
std::vector<std::string> KeptArchives(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder + "*.zip").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do names.push_back(found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// Creates the folder if needed and deletes only its .zip files.
void EmptyFolder(const std::string& folder) {
  CreateDirectoryA(folder.c_str(), nullptr);
  for (const std::string& name : KeptArchives(folder)) DeleteFileA((folder + name).c_str());
}

class ReportDelivery : public testing::Test {
 protected:
  void SetUp() override {
    temp_ = CaptureFolder() + "temp\\";
    kept_ = CaptureFolder() + "kept\\";
    CreateDirectoryA(temp_.c_str(), nullptr);
    EmptyFolder(kept_);
    options_ = TVeltrixModuleOptions::Create("", false);
    options_->SetLogFolder(kept_);
    options_->SetEmailAddresses("dev@example.test");
    options_->SetEmailSubject("Bug report");
    options_->SetEmailMessage("A report is attached.");
    options_->SetSMTPFrom("bugs@example.test");
    options_->SetSMTPHost("127.0.0.1");
    // A failed run keeps its archive in the log folder kept_, which the tests list afterwards.
    options_->SetBehaviourOptions(boKeepFailedArchive);
    const std::string own = temp_ + "own\\";  // the process's folder, made by the delivery
    // In order: report copy, HTML page, XML, an empty member, the archive and the process folder.
    // All of them sit in own\, which the delivery creates and, after a success, removes.
    files_ = {own + "Quillory.vxf", own + "LastHTMLPage.html", own + "Quillory.xml", "", own + "BugReport.zip", own};
    report_.ReportText = "Exception: EAccessViolation\r\n";
    report_.AttachedText = report_.ReportText;
    report_.StartTime = 46368.5;  // 2026-12-12 12:00
  }

  void UseSmtp(const char* portVariable) {
    options_->SetEmailSendMode(2);
    options_->SetSMTPPort(static_cast<int16_t>(ServerPort(portVariable)));
  }

  void UseWeb(int mode, const std::string& url, const char* portVariable) {
    options_->SetWebSendMode(static_cast<uint8_t>(mode));
    options_->SetWebURL(url);
    options_->SetWebPort(ServerPort(portVariable));
  }

  bool Send(TDeliveryEvents events = {}) {
    TReportDelivery delivery(*options_, report_, files_, std::move(events));
    // Short SMTP timeouts keep the silent-server case quick.
    delivery.SetSmtpTimeouts(1500, 300);
    const bool result = delivery.SendReport();
    // Read after the run so a test can check where a failed delivery kept the archive.
    kept_archive_ = delivery.KeptArchivePath();
    return result;
  }

  std::string temp_, kept_, kept_archive_;
  std::unique_ptr<TVeltrixModuleOptions> options_;
  TDeliveryReport report_;
  TDeliveryFiles files_;
};

TEST_F(ReportDelivery, MailAndWebShareOneArchiveAndLeaveNoTemporaryFiles) {
  UseSmtp("DELIVERY_AIOSMTPD_PORT");
  UseWeb(1, "http://127.0.0.1/upload/form.php", "DELIVERY_HTTP_PORT");
  int archivesBuilt = 0;
  std::string copy;
  TDeliveryEvents events;
  // Fires each time an archive is built. The report copy is read inside the event because it is
  // gone once the delivery ends.
  events.AttachedFiles = [&](std::vector<std::string>& paths) {
    ++archivesBuilt;
    copy = ReadFileText(files_.ReportCopy);
  };
  EXPECT_TRUE(Send(events)) << LastDeliveryWarningText();
  // One archive serves both the mail and the upload, and the copy has three CR LF pairs appended
  // to the report text.
  EXPECT_EQ(archivesBuilt, 1);
  EXPECT_EQ(copy, "Exception: EAccessViolation\r\n\r\n\r\n\r\n");
  EXPECT_EQ(CaptureFile("http-parts\\vx_upload_file_0").substr(0, 2), "PK");
  // A successful run removes the copy, the archive and the folder, and keeps no archive.
  for (const std::string& file : {files_.ReportCopy, files_.Archive, files_.Folder})
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << file;
  EXPECT_TRUE(KeptArchives(kept_).empty());

  options_->SetReportInBody(true);
  // Text that already ends with three CR LF pairs gets none added; with the report in the body,
  // this run builds the archive twice.
  report_.AttachedText = "Ends already\r\n\r\n\r\n";
  archivesBuilt = 0;
  EXPECT_TRUE(Send(events));
  EXPECT_EQ(archivesBuilt, 2);
  EXPECT_EQ(copy, "Ends already\r\n\r\n\r\n");
}

TEST_F(ReportDelivery, FailedTransportsKeepTheArchiveAndTellWhy) {
  struct Case {
    const char* what;
    std::function<void()> configure;
    const char* warning;
    const char* keptTranscript = nullptr;  // what the transcript beside the kept archive holds
  } cases[] = {
      {"SMTP server down", [&] { UseSmtp("DELIVERY_SMTP_DOWN_PORT"); }, "[SMTP] Connection error"},
      {"SMTP server silent", [&] { UseSmtp("DELIVERY_SMTP_SILENT_PORT"); }, "Socket timeout.", "Connected to "},
      {"SMTP closing in DATA", [&] { UseSmtp("DELIVERY_SMTP_CLOSEDATA_PORT"); }, "[SMTP] ", "354 go ahead"},
      {"SMTP refusing the message", [&] { UseSmtp("DELIVERY_SMTP_REJECTDATA_PORT"); },
       "[SMTP] The server refused the message:\r\n554 5.7.1 message refused", "Content-Transfer-Encoding: base64"},
      {"no MX record", [&] { UseSmtp("DELIVERY_AIOSMTPD_PORT"); options_->SetEmailSendMode(3);
                             options_->SetEmailAddresses("dev@nomx.test"); }, "MX record."},
      {"domain does not exist", [&] { UseSmtp("DELIVERY_AIOSMTPD_PORT"); options_->SetEmailSendMode(3);
                                      options_->SetEmailAddresses("dev@missing.test"); }, "\"missing.test\" MX record."},
      {"HTTP 500", [&] { UseWeb(1, "127.0.0.1/error", "DELIVERY_HTTP_PORT"); }, "HTTP error code: 500 (Internal Server Error)"},
      {"HTTP redirect loop", [&] { UseWeb(1, "127.0.0.1/loop", "DELIVERY_HTTP_PORT"); }, "HTTP error code: 302 (Found)"},
      {"FTP refused", [&] { UseWeb(3, "ftp://127.0.0.1/in", "DELIVERY_SMTP_DOWN_PORT"); }, "FTP error code: 12029"},
      {"TLS certificate not trusted", [&] { UseWeb(2, "https://web.example.test/upload", "DELIVERY_UNTRUSTED_PORT"); },
       "HTTPS error code: 120"},
  };
  // SetUp runs again for each case, resetting the options and emptying the kept folder, so exactly
  // one archive is expected every time.
  for (const Case& c : cases) {
    SetUp();
    c.configure();
    EXPECT_FALSE(Send()) << c.what;
    EXPECT_NE(LastDeliveryWarningText().find(c.warning), std::string::npos) << c.what << ": " << LastDeliveryWarningText();
    // Each failure keeps one archive under the plain name BugReport.zip, a real zip starting with
    // PK, and leaves a warning under 300 characters. The transcript beside the archive holds the
    // expected text when the case names one, and is empty otherwise.
    ASSERT_EQ(KeptArchives(kept_).size(), 1u) << c.what;
    EXPECT_EQ(kept_archive_, kept_ + "BugReport.zip") << c.what;
    EXPECT_EQ(ReadFileText(kept_archive_).substr(0, 2), "PK") << c.what;
    EXPECT_LT(LastDeliveryWarningText().size(), 300u) << c.what;
    const std::string transcript = ReadFileText(KeptTranscriptName(kept_archive_));
    if (c.keptTranscript)
      EXPECT_NE(transcript.find(c.keptTranscript), std::string::npos) << c.what << ": " << transcript;
    else
      EXPECT_EQ(transcript, "") << c.what;
  }
}

// Another program's clean-up (or anything else) removing the archive before it goes out,
// or a file that cannot be read into it: the transport fails instead of sending the mail
// or the form without it.
TEST_F(ReportDelivery, AnArchiveGoneOrIncompleteIsNoDelivery) {
  const std::string locked = temp_ + "Locked.txt";
  WriteFileText(locked, "held by another program");
  // Opened with share mode 0, so nothing else can read the file while this handle stays open.
  const HANDLE holder = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // Builds a spoiler that deletes the archive when the Action event with the given number fires;
  // the cases use action 4 for mail and 6 for upload.
  const auto removeArchiveBefore = [&](int before) {
    return [&, before](TDeliveryEvents& events) {
      events.Action = [&, before](int action, bool proceed) {
        if (action == before) DeleteFileA(files_.Archive.c_str());
        return proceed;
      };
    };
  };
  struct Case {
    const char* what;
    std::function<void()> configure;
    std::function<void(TDeliveryEvents&)> spoil;
  } cases[] = {
      {"mail", [&] { UseSmtp("DELIVERY_AIOSMTPD_PORT"); }, removeArchiveBefore(4)},
      {"upload", [&] { UseWeb(1, "127.0.0.1/upload", "DELIVERY_HTTP_PORT"); }, removeArchiveBefore(6)},
      {"unreadable file", [&] { UseSmtp("DELIVERY_AIOSMTPD_PORT"); },
       [&](TDeliveryEvents& events) { events.AttachedFiles = [&](std::vector<std::string>& paths) { paths.push_back(locked); }; }},
  };
  for (const Case& c : cases) {
    SetUp();
    c.configure();
    TDeliveryEvents events;
    c.spoil(events);
    EXPECT_FALSE(Send(events)) << c.what;
    // In every case the warning names the archive that could not be read.
    EXPECT_NE(LastDeliveryWarningText().find("Cannot read the attachment \"" + files_.Archive + "\"."), std::string::npos)
        << c.what << ": " << LastDeliveryWarningText();
  }
  CloseHandle(holder);
  DeleteFileA(locked.c_str());
}

TEST_F(ReportDelivery, KeptArchivesNeverReplaceEachOtherAndOnlyTheirOwnArePruned) {
  UseSmtp("DELIVERY_SMTP_DOWN_PORT");
  // A zip that is not the delivery's own, which pruning must leave in place.
  WriteFileText(kept_ + "Holidays.zip", "other");
  for (int day = 1; day <= 11; ++day) {
    const std::string name = kept_ + "BugReport__202612" + (day < 10 ? "0" : "") + std::to_string(day) + "120000.zip";
    WriteFileText(name, "old");
    // Each old archive's write time is set to the day in its name, giving the archives a known age
    // order.
    SYSTEMTIME time{2026, 12, 0, static_cast<WORD>(day), 12, 0, 0, 0};
    FILETIME written;
    SystemTimeToFileTime(&time, &written);
    const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
  }
  // The first failure keeps BugReport.zip. The second finds that name taken and uses a
  // time-stamped name built from StartTime. Of the 13 own archives then present, the three oldest
  // are removed, leaving ten plus Holidays.zip.
  EXPECT_FALSE(Send());
  EXPECT_FALSE(Send());
  EXPECT_EQ(kept_archive_, kept_ + "BugReport__20261212120000.zip");
  const std::vector<std::string> left = KeptArchives(kept_);
  ASSERT_EQ(left.size(), 11u);
  EXPECT_EQ(left.front(), "BugReport.zip");  // the first failure's
  EXPECT_EQ(left[1], "BugReport__20261204120000.zip");
  EXPECT_EQ(left.back(), "Holidays.zip");

  // With times in file names the time-stamped name is already taken, so the _2 suffix keeps the
  // older archive intact.
  options_->SetSendOptions(soFileNamesWithTime);
  EXPECT_FALSE(Send());
  EXPECT_EQ(kept_archive_, kept_ + "BugReport__20261212120000_2.zip");
}

TEST_F(ReportDelivery, NotificationsCanStopARunAndAskForRetries) {
  UseSmtp("DELIVERY_SMTP_DOWN_PORT");
  std::vector<std::string> calls;
  int retries = 2;
  TDeliveryEvents events;
  // Logs each Action call with its number and whether it may proceed, and passes the decision
  // through unchanged.
  events.Action = [&](int action, bool proceed) {
    calls.push_back("action " + std::to_string(action) + (proceed ? "+" : "-"));
    return proceed;
  };
  events.Error = [&](int error) {
    calls.push_back("error " + std::to_string(error));
    // Returns true twice and then false, so the failing send is retried twice: that gives three
    // "error 5" entries, then action 5 reported as not proceeding.
    return retries-- > 0;
  };
  EXPECT_FALSE(Send(events));
  EXPECT_EQ(calls, (std::vector<std::string>{"action 4+", "error 5", "error 5", "error 5", "action 5-"}));

  options_->SetEmailSendMode(0);
  UseWeb(1, "127.0.0.1/upload", "DELIVERY_HTTP_PORT");
  // Refusing action 6 stops the upload, and the run reports failure.
  events.Action = [](int action, bool proceed) { return action == 6 ? false : proceed; };
  EXPECT_FALSE(Send(events));
}

TEST_F(ReportDelivery, BugTrackerAnswersDecideTheResult) {
  // Web mode 6 posts the report to the fake tracker on the given port.
  UseWeb(6, "http://127.0.0.1/mantis/", "DELIVERY_MANTIS_PORT");
  options_->SetTrackerUserID("reporter");
  options_->SetTrackerPassword("tracker pass");
  options_->SetTrackerProject("Quillory");
  report_.ApplicationVersion = "2.0.0";
  report_.ExceptionClassName = "EClosed";
  report_.BugId = "C105";
  EXPECT_TRUE(Send()) << LastDeliveryWarningText();  // already closed: nothing more to file
  options_->SetTrackerPassword("wrong");
  // A tracker login failure counts as a failed delivery and sets the tracker warning.
  EXPECT_FALSE(Send());
  EXPECT_EQ(LastDeliveryWarningCode(), TDeliveryWarningCode::WebTracker);
  EXPECT_EQ(LastDeliveryWarningText(), "Invalid login request.");
}

}  // namespace
