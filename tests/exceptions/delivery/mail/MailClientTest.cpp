/*
 * Exercises the two ways mail leaves the program, Simple MAPI and the mailto command, against a
 * fake MAPI library and a fake mailto program that are registered in the registry for each test.
 * SetUp points the user's default mail client and the mailto open command at the fakes, deletes
 * the record files they write, and sets the result the fake MAPI library returns. Each test then
 * reads those record files back. TearDown removes the fake registration and restores the mailto
 * command saved in SetUp. The last test drives a full report delivery to check that a failed MAPI
 * send falls back to mailto.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

#include "delivery/DeliveryWarning.h"
#include "delivery/MailClient.h"
#include "delivery/ReportDelivery.h"
#include "options/VeltrixModuleOptions.h"
#include "support/DialogWatcher.h"
#include "support/FileText.h"
#include "support/TempPath.h"

namespace {

constexpr char ClientKey[] = "SOFTWARE\\Clients\\Mail";
constexpr char FakeClient[] = "QuilloryFakeMail";
constexpr char MailtoKey[] = "mailto\\shell\\open\\command";

// Writes a string value whose size counts the terminating zero, creating the key if it is missing;
// an empty name writes the key's default value.
void SetValue(HKEY root, const std::string& key, const std::string& name, const std::string& value) {
  HKEY handle;
  ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr), ERROR_SUCCESS);
  RegSetValueExA(handle, name.empty() ? nullptr : name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(handle);
}

// Reads a key's default value through RegQueryValueA. Any failure, a missing key included, gives
// an empty string, so callers cannot tell an empty default from no value at all.
std::string Value(HKEY root, const std::string& key) {
  char buffer[1024] = {};
  LONG size = sizeof buffer;
  return RegQueryValueA(root, key.c_str(), buffer, &size) == ERROR_SUCCESS ? buffer : "";
}

// Registers the fake mail client and mailto program for the test, and puts back what was
// there before.
class MailClient : public testing::Test {
 protected:
  void SetUp() override {
    // Saved before it is overwritten: TearDown puts it back, or deletes the key when this was
    // empty.
    previousMailto_ = Value(HKEY_CLASSES_ROOT, MailtoKey);
    SetValue(HKEY_CURRENT_USER, ClientKey, "", FakeClient);
    SetValue(HKEY_CURRENT_USER, std::string(ClientKey) + "\\" + FakeClient, "DLLPath", FAKE_MAPI_DLL);
    // The command quotes the fake's path and passes %1, the link, as one quoted argument, which
    // the mailto test reads back exactly.
    SetValue(HKEY_CLASSES_ROOT, MailtoKey, "", std::string("\"") + FAKE_MAILTO_EXE + "\" \"%1\"");
    mapiRecord_ = UniqueTempPath("fake-mapi.txt").string();
    mailtoRecord_ = UniqueTempPath("fake-mailto.txt").string();
    // Old records are deleted so that a test expecting no record file can tell that a fake did not
    // run.
    DeleteFileA(mapiRecord_.c_str());
    DeleteFileA(mailtoRecord_.c_str());
    SetEnvironmentVariableA("QUILLORY_FAKE_MAPI_RECORD", mapiRecord_.c_str());
    SetEnvironmentVariableA("QUILLORY_FAKE_MAILTO_RECORD", mailtoRecord_.c_str());
    // 0 makes the fake MAPI library report success unless a test sets another result.
    SetEnvironmentVariableA("QUILLORY_FAKE_MAPI_RESULT", "0");
    // The report's own name, in a folder of the test's: the programs under test write theirs
    // into the temporary folder itself.
    CreateDirectoryA(UniqueTempPath("mail").string().c_str(), nullptr);
    attachment_ = (UniqueTempPath("mail") / "BugReport.zip").string();
    WriteFileText(attachment_, "PK");
    ClearDeliveryWarning();
  }

  void TearDown() override {
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(ClientKey) + "\\" + FakeClient).c_str());
    HKEY handle;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, ClientKey, 0, KEY_WRITE, &handle) == ERROR_SUCCESS) {
      // Deletes the default value under the user's key that named the fake client, so the user's
      // choice no longer points at it.
      RegDeleteValueA(handle, nullptr);
      RegCloseKey(handle);
    }
    if (previousMailto_.empty()) RegDeleteKeyA(HKEY_CLASSES_ROOT, MailtoKey);
    else SetValue(HKEY_CLASSES_ROOT, MailtoKey, "", previousMailto_);
    DeleteFileA(attachment_.c_str());
    RemoveDirectoryA(UniqueTempPath("mail").string().c_str());
  }

  std::string previousMailto_, mapiRecord_, mailtoRecord_, attachment_;
};

TEST_F(MailClient, SimpleMapiGetsRecipientsFilesAndFlags) {
  // The two recipients separated by "; " become two entries of class 1, each with an address
  // prefixed "SMTP:". The line break in the subject becomes a space. The file on drive Z does not
  // exist and is left out, so only one file entry is recorded, with position ULONG -1. With the
  // last argument true the flags are 9; below, with false, they are 1.
  ASSERT_EQ(SendMapiMail("a@example.test; b@example.test", "Crash\r\nreport", "Body", {attachment_, "Z:\\no\\such.file"},
                         {}, true),
            TMapiResult::Sent);
  EXPECT_EQ(ReadFileText(mapiRecord_), "session=1\nflags=9\nsubject=Crash report\nnote=Body\n"
                                       "to=1|a@example.test|SMTP:a@example.test\n"
                                       "to=1|b@example.test|SMTP:b@example.test\n"
                                       "file=4294967295|" + attachment_ + "|BugReport.zip\n");
  // The text form takes all attachments in one string: the spaces, semicolon and trailing comma
  // around the path are skipped, and the one real file still arrives.
  ASSERT_EQ(SendMapiMailText("a@example.test", "s", "b", " ; " + attachment_ + ",", false), TMapiResult::Sent);
  EXPECT_NE(ReadFileText(mapiRecord_).find("flags=1\n"), std::string::npos);
  EXPECT_NE(ReadFileText(mapiRecord_).find("|BugReport.zip\n"), std::string::npos);
}

TEST_F(MailClient, CancelledAndFailedSends) {
  // The fake returns 1 here, which the send reports as a cancel, and 2 below, which it reports as
  // a failure; the failure sets the MAPI warning checked afterwards.
  SetEnvironmentVariableA("QUILLORY_FAKE_MAPI_RESULT", "1");
  EXPECT_EQ(SendMapiMail("a@example.test", "s", "b", {}, {}, false), TMapiResult::Cancelled);
  SetEnvironmentVariableA("QUILLORY_FAKE_MAPI_RESULT", "2");
  EXPECT_EQ(SendMapiMail("a@example.test", "s", "b", {}, {}, false), TMapiResult::Failed);
  EXPECT_EQ(LastDeliveryWarningCode(), TDeliveryWarningCode::EmailMAPI);
  EXPECT_EQ(LastDeliveryWarningText(), "Cannot send the MAPI message.");
}

TEST_F(MailClient, MailtoProgramGetsTheEncodedMessage) {
  // Spaces and the ampersand are percent-encoded, the byte above 127 passes through unchanged, and
  // three encoded CR LF pairs separate the body from the report text.
  ASSERT_TRUE(SendMailtoMessage("a@example.test", "Bug & crash", "Hello \xE9", "Report-1"));
  EXPECT_EQ(ReadFileText(mailtoRecord_), std::string("\"") + FAKE_MAILTO_EXE +
                                             "\" \"mailto:a@example.test?Subject=Bug%20%26%20crash&Body=Hello%20\xE9"
                                             "%0D%0A%0D%0A%0D%0AReport-1\"");
}

TEST_F(MailClient, LongReportsAreCutToTheCommandLineLimit) {
  // 40000 bytes cannot fit, so the command is cut to within 100 characters of MailtoCommandLimit
  // and carries an encoded note that the report was cut.
  const std::string report(40000, 'r');
  const std::string command = MailtoCommandLine("mail.exe \"%1\"", "a@example.test", "s", "b", report);
  EXPECT_LE(command.size(), MailtoCommandLimit);
  EXPECT_GT(command.size(), MailtoCommandLimit - 100);
  EXPECT_NE(command.find("%5BThe%20report%20was%20cut"), std::string::npos);
  // Every %1 in the template is replaced. Empty subject, body and report still produce both query
  // fields and the three encoded line breaks.
  EXPECT_EQ(MailtoCommandLine("m %1 %1", "x", "", "", ""), "m mailto:x?Subject=&Body=%0D%0A%0D%0A%0D%0A mailto:x?Subject=&Body=%0D%0A%0D%0A%0D%0A");
}

// Takes a key's default value away for the scope (a client registered for the machine).
class THiddenDefaultValue {
 public:
  // Saves the default value and then deletes it; a key that cannot be opened for writing is left
  // untouched.
  THiddenDefaultValue(HKEY root, const std::string& key) : root_(root), key_(key), value_(Value(root, key)) {
    HKEY handle;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_WRITE, &handle) != ERROR_SUCCESS) return;
    RegDeleteValueA(handle, nullptr);
    RegCloseKey(handle);
  }
  // Restores only a non-empty saved value, so a key that had no default stays without one.
  ~THiddenDefaultValue() {
    if (!value_.empty()) SetValue(root_, key_, "", value_);
  }

 private:
  HKEY root_;
  std::string key_, value_;
};

// With no client registered for the user or the machine, the system's own Simple MAPI
// library is asked. Here it knows no mail program either: it says so in a box of its own
// and refuses, and the delivery falls back to the mailto program.
TEST_F(MailClient, WithoutARegisteredClientTheSystemsMapiIsAsked) {
  // The machine's value is hidden first and the user's second; destruction runs in reverse order,
  // so the user's value is restored first.
  THiddenDefaultValue machineClient(HKEY_LOCAL_MACHINE, ClientKey);
  THiddenDefaultValue userClient(HKEY_CURRENT_USER, ClientKey);
  std::atomic<int> boxes = 0;
  // Presses OK on every box the watcher reports, so the system library's own message cannot hold
  // up the send.
  const TDialogWatcher answerer([&boxes](HWND box, const std::string&) {
    ++boxes;
    TDialogWatcher::AnswerOk(box);
  });
  EXPECT_EQ(SendMapiMail("a@example.test", "s", "b", {attachment_}, {}, false), TMapiResult::Failed);
  EXPECT_EQ(LastDeliveryWarningText(), "Cannot send the MAPI message.");
  EXPECT_EQ(GetFileAttributesA(mapiRecord_.c_str()), INVALID_FILE_ATTRIBUTES) << "the fake client was not asked";
  EXPECT_EQ(boxes, 1) << "the system's own box";
}

TEST_F(MailClient, DeliveryFallsBackToMailtoButDoesNotCallThatSent) {
  // Send mode 1 makes the delivery try MAPI first and the mailto program when MAPI fails; the
  // three runs below cover a failure, a cancel and a success.
  auto options = TVeltrixModuleOptions::Create("", false);
  options->SetEmailSendMode(1);
  options->SetBehaviourOptions(0);  // the clipboard belongs to the window tests running meanwhile
  options->SetEmailAddresses("a@example.test");
  const TDeliveryFiles files{UniqueTempPath("q.vxf").string(), "", "", "", attachment_, ""};
  TDeliveryReport report;
  report.ReportText = report.AttachedText = "report";
  // With MAPI failing, the mailto program runs and receives the address. SendReport still returns
  // false, and the warning names the shell route.
  SetEnvironmentVariableA("QUILLORY_FAKE_MAPI_RESULT", "2");
  EXPECT_FALSE(TReportDelivery(*options, report, files, {}).SendReport());
  EXPECT_EQ(LastDeliveryWarningCode(), TDeliveryWarningCode::EmailShell);
  EXPECT_NE(ReadFileText(mailtoRecord_).find("mailto:a@example.test"), std::string::npos);

  DeleteFileA(mailtoRecord_.c_str());
  // A cancel in MAPI ends the delivery without the mailto fallback, so no record file appears.
  SetEnvironmentVariableA("QUILLORY_FAKE_MAPI_RESULT", "1");
  EXPECT_FALSE(TReportDelivery(*options, report, files, {}).SendReport());
  EXPECT_EQ(GetFileAttributesA(mailtoRecord_.c_str()), INVALID_FILE_ATTRIBUTES) << "a cancelled send opens nothing";

  // Only a MAPI success makes SendReport return true, and the archive then appears among the
  // recorded files.
  SetEnvironmentVariableA("QUILLORY_FAKE_MAPI_RESULT", "0");
  EXPECT_TRUE(TReportDelivery(*options, report, files, {}).SendReport());
  EXPECT_NE(ReadFileText(mapiRecord_).find("|BugReport.zip\n"), std::string::npos);
}

}  // namespace
