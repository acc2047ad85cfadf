/*
 * Exercises the log manager functions that save the current report to the log, count repeated
 * reports, name the temporary report files and build attachment lists. SetUp points the fixture
 * options at a fresh folder, enables saving with up to 32 reports, and composes the fixture report
 * so LastReportText is ready for each save. TearDown closes the manager's log and removes the file
 * and folder. Recorder supplies the save's callbacks and logs each call in events_, so tests can
 * check the order of actions, errors and warnings.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "ReportFixture.h"
#include "capture/VeltrixEvents.h"
#include "codecs/Base64.h"
#include "codecs/BlockCipher.h"
#include "options/FileAccess.h"
#include "io/FileStream.h"
#include "io/StringList.h"
#include "reports/LogManager.h"
#include "reports/ReportFileNames.h"
#include "reports/ReportTexts.h"
#include "rt/NumberText.h"
#include "support/FileText.h"

namespace {

// A fixture report and options whose log lies in a folder of its own.
class LogManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = GetTemporaryFolder() + "QuilloryLogManagerTest";
    CreateDirectoryA(folder_.c_str(), nullptr);
    fixture_.options->SetLogFolder(folder_);
    fixture_.options->SetSaveLogFile(true);
    fixture_.options->SetLogMaxReports(32);
    logName_ = folder_ + "\\Quillory.vxf";
    DeleteFileA(logName_.c_str());
    BuildLogText(fixture_.Inputs(), fixture_);
  }
  void TearDown() override {
    CloseLogFile();
    DeleteFileA(logName_.c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  int StoredReports() { return TLogFile(logName_, true).Count(); }

  TReportFixture fixture_;
  std::string folder_, logName_;
  std::vector<std::string> events_;
  // Action logs its number and, when skipFirstSave is set, clears the continue flag on action 2.
  // Error logs itself and asks for a retry while fewer than three events are logged. Warning
  // records only texts with a nonzero code.
  TLogSaveEvents Recorder(bool skipFirstSave = false) {
    TLogSaveEvents events;
    events.Action = [this, skipFirstSave](int action, bool& continueFlag) {
      events_.push_back("action " + std::to_string(action));
      if (action == 2 && skipFirstSave) continueFlag = false;
    };
    events.Error = [this](bool& retry) {
      events_.push_back("error");
      // After "action 2" and "error" the size is 2, so the first error retries; once three events
      // are logged, retries stop.
      retry = events_.size() < 3;
    };
    events.Warning = [this](int code, const std::string& text) {
      if (code) events_.push_back(text);
    };
    return events;
  }
};

}  // namespace

TEST_F(LogManagerTest, ARepeatedReportRaisesTheCountInsteadOfAddingItself) {
  fixture_.options->SetLogOptions(0x31);
  SaveReportToLogFile(*fixture_.options, Recorder());
  EXPECT_EQ(events_, (std::vector<std::string>{"action 2", "action 3"}));
  // A report with the stored ID is marked a duplicate, so the next save raises item 2.8 of the
  // stored report to 2 instead of adding a second report.
  UpdateDuplicateCount(*fixture_.options, "1A2B3C4D-5E6F7A8B", true);
  EXPECT_TRUE(IsDuplicateReport);
  SaveReportToLogFile(*fixture_.options, Recorder());
  TLogFile log(logName_, true);
  ASSERT_EQ(log.Count(), 1);
  EXPECT_EQ(log.GetFieldValue("2.8", 0), "2");
  // An ID with no match clears the flag and leaves no log held open in CurrentLog.
  UpdateDuplicateCount(*fixture_.options, "other", true);
  EXPECT_FALSE(IsDuplicateReport);
  EXPECT_EQ(CurrentLog, nullptr);
}

TEST_F(LogManagerTest, ARetriedSaveWritesTheReportOnce) {
  // The declined first save leads to an error callback; the recorder asks for a retry, and the
  // file still ends up with exactly one report.
  SaveReportToLogFile(*fixture_.options, Recorder(true));
  EXPECT_EQ(events_, (std::vector<std::string>{"action 2", "error", "action 3"}));
  EXPECT_EQ(StoredReports(), 1);
}

TEST_F(LogManagerTest, WithoutALogFileNothingIsWrittenButTheWholeLogIsSent) {
  fixture_.options->SetSaveLogFile(false);
  fixture_.options->SetSendOptions(0x04);
  SaveReportToLogFile(*fixture_.options, Recorder());
  // With saving off, no callback fires and no file is made. The sent text is the report followed
  // by four CR LF pairs, as it would sit in a log.
  EXPECT_TRUE(events_.empty());
  EXPECT_FALSE(FileExists(logName_));
  EXPECT_EQ(SentReportText, LastReportText + "\r\n\r\n\r\n\r\n");
}

// The log and the fallback in the profile folder both held open by another program: the
// failure is the "Log" warning of the save.
TEST_F(LogManagerTest, ALogThatCannotBeOpenedIsReportedAsAWarning) {
  const std::string fallbackFolder = GetProfileFolder() + "\\Veltrix";
  CreateDirectoryA(fallbackFolder.c_str(), nullptr);
  CreateDirectoryA((fallbackFolder + "\\LogManagerTest").c_str(), nullptr);
  const std::string fallback = fallbackFolder + "\\LogManagerTest\\Quillory.vxf";
  std::vector<HANDLE> locks;
  for (const std::string& name : {logName_, fallback})
    locks.push_back(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr));
  // Counting repeated reports finds none: the report goes on to its dialog and delivery.
  fixture_.options->SetLogOptions(fixture_.options->LogOptions() | 0x01);
  // Set beforehand to show that the failed lookup clears it, without throwing.
  IsDuplicateReport = true;
  EXPECT_NO_THROW(UpdateDuplicateCount(*fixture_.options, "1A2B3C4D-5E6F7A8B", true));
  EXPECT_FALSE(IsDuplicateReport);
  EXPECT_EQ(CurrentLog, nullptr);
  SaveReportToLogFile(*fixture_.options, Recorder());
  for (HANDLE lock : locks) CloseHandle(lock);
  DeleteFileA(fallback.c_str());
  RemoveDirectoryA((fallbackFolder + "\\LogManagerTest").c_str());
  RemoveDirectoryA(fallbackFolder.c_str());
  // The order is action 2, the warning, the error, then action 3. The error is the third event, so
  // the recorder refuses a retry.
  ASSERT_EQ(events_.size(), 4u);
  EXPECT_EQ(events_[1].substr(0, 24), "[Log] Cannot open file \"");
  EXPECT_EQ(events_[2], "error");
  EXPECT_EQ(events_[3], "action 3");
}

TEST_F(LogManagerTest, FileNamesAndAttachments) {
  fixture_.options->SetSendOptions(0x08 | 0x10);
  fixture_.options->SetAttachedFiles(" C:\\a.txt ; ; C:\\b.txt ");
  // The process's own folder in the temporary folder: another program's report files have
  // the same names.
  const std::string temp = ReportTempFolder();
  // The folder under the temporary folder is named by the process ID in eight hex digits.
  EXPECT_EQ(temp.rfind(GetTemporaryFolder() + "Veltrix" + IntToHex(GetCurrentProcessId(), 8), 0), 0u) << temp;
  EXPECT_EQ(TempLogFileName(*fixture_.options), temp + "Quillory.vxf");
  EXPECT_EQ(XmlLogFileName(*fixture_.options), temp + "Quillory.xml");
  EXPECT_EQ(ScreenshotFileName(*fixture_.options), temp + "Screenshot.png");
  EXPECT_EQ(LastHtmlPageFileName(*fixture_.options), "");
  EXPECT_EQ(ZipFileName(), temp + "BugReport.zip");
  // Only the length is checked: the dump name is 20 characters past the temporary folder.
  EXPECT_EQ(DumpFileName(0x00400000).size(), GetTemporaryFolder().size() + 20);
  // The flag is set only while the list is built, so the screenshot joins it.
  ScreenshotTaken = true;
  TStringList list;
  BuildAttachmentList(*fixture_.options, false, list);
  ScreenshotTaken = false;
  // Attached names are trimmed and empty entries skipped; then come the log copy, the screenshot
  // and the XML copy.
  EXPECT_EQ(list.Text(), "C:\\a.txt\r\nC:\\b.txt\r\n" + temp + "Quillory.vxf\r\n" + temp + "Screenshot.png\r\n" + temp +
                             "Quillory.xml\r\n");
  fixture_.options->SetReportInBody(true);
  BuildAttachmentList(*fixture_.options, true, list);
  EXPECT_EQ(list.Count(), 3);
  // A file that does not exist loads as empty text.
  EXPECT_EQ(LoadTextFile(folder_ + "\\missing.txt"), "");
}

// The XML copy sent with a report reads the names a module keeps enciphered with the
// password that the password event supplied.
TEST_F(LogManagerTest, TheXmlCopyOpensProtectedNamesWithTheSuppliedPassword) {
  // Enciphers a name with the key made from "secret" and returns "?" followed by its Base64 form;
  // the key is set only when it was not already made from that password.
  const auto protect = [](std::string name) {
    if (!CipherKeyMadeFrom("secret")) SetCipherKey("secret");
    EncryptBuffer(name.data(), name.data(), name.size());
    return "?" + Base64EncodeString(name);
  };
  TVeltrixStackEntry& entry = *fixture_.stack.Items(0);
  entry.UnitName = protect("CalcMain");
  entry.ClassName = "";
  entry.ProcedureName = protect("TFrmQuillory.ActAddExecute");
  BuildLogText(fixture_.Inputs(), fixture_);
  fixture_.options->SetModuleName("LogManagerXmlCopy.exe");
  fixture_.options->SetSendOptions(0x08);
  const std::string copy = TempLogFileName(*fixture_.options), xml = XmlLogFileName(*fixture_.options);
  // The copy is written into the report temp folder, which must exist first.
  CreateReportTempFolder();
  {
    TLogFile log(copy, false);
    log.AddReport(LastReportText, 32);
    log.Save();
  }
  // The password is set only around WriteLogCopy and cleared after, so later code sees none.
  CurrentPassword() = "secret";
  WriteLogCopy(*fixture_.options);
  CurrentPassword().clear();
  const std::string text = ReadFileText(xml);
  DeleteFileA(copy.c_str());
  DeleteFileA(xml.c_str());
  // The deciphered "TFrmQuillory.ActAddExecute" comes out split at the dot into class and
  // procedure.
  EXPECT_NE(text.find("Class=\"TFrmQuillory\" Procedure=\"ActAddExecute\""), std::string::npos) << text;
}
