#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AboutForm.h"
#include "Calendar.h"
#include "VerInfoRes.h"
#include "rt/FormatDateTime.h"
#include "support/TempPath.h"

namespace {

std::string ThisProgram() {
  char path[MAX_PATH];
  // GetModuleFileNameA returns the number of characters copied, so the string holds exactly the
  // path; a failure gives 0 and an empty string.
  return std::string(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
}

// Gives this program's file a known modification time (local time) while it lives, then
// its own again: an older time would have the next build link the program anew.
class TModificationTimeChange {
 public:
  explicit TModificationTimeChange(const SYSTEMTIME& local) {
    // Converts local time to a local file time and then to UTC, since SetFileTime takes UTC.
    FILETIME localTime, utc;
    EXPECT_TRUE(SystemTimeToFileTime(&local, &localTime));
    EXPECT_TRUE(LocalFileTimeToFileTime(&localTime, &utc));
    // Asks only for attribute access and allows every kind of sharing, because the program's own
    // file is open while it runs.
    file_ = CreateFileA(ThisProgram().c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, file_);
    // The old time is read before the change so the destructor can restore it.
    EXPECT_TRUE(GetFileTime(file_, nullptr, nullptr, &original_));
    // Only the last-write time changes; the null pointers leave the creation and access times
    // alone.
    EXPECT_TRUE(SetFileTime(file_, nullptr, nullptr, &utc));
  }
  ~TModificationTimeChange() {
    // Runs even when the constructor's checks failed, because EXPECT does not end the test.
    SetFileTime(file_, nullptr, nullptr, &original_);
    CloseHandle(file_);
  }

 private:
  HANDLE file_;
  FILETIME original_{};
};

template <class E>
std::string ErrorOf(const std::string& file) {
  // The object is built only to see whether it throws E, and its message is returned. Other
  // exception types pass through to the test.
  try {
    TVerInfoRes info(file);
  } catch (const E& e) {
    return e.Message();
  }
  return "no error";
}

}  // namespace

TEST(VerInfoRes, ReadsVersionBuildStringsAndFlags) {
  TVerInfoRes info(ThisProgram());
  EXPECT_EQ("3.0", info.GetVersionText());
  EXPECT_EQ("324", info.GetBuildText());
  EXPECT_EQ("Copyright (C) 2026 Version fixture", info.GetStringValue("LegalCopyright"));
  EXPECT_EQ("", info.GetStringValue("NoSuchValue"));
  EXPECT_EQ((std::vector<std::string>{"Private build", "Special build", "Debug"}), info.BuildFlags());
}

TEST(VerInfoRes, FilesWithoutUsableVersionInformationRaise) {
  const std::string textFile = UniqueTempPath("VerInfoResText.txt").string();
  HANDLE file = CreateFileA(textFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written;
  WriteFile(file, "text", 4, &written, nullptr);
  CloseHandle(file);
  // A file without a version resource, the NO_VERSION_INFO file and a missing file all give the
  // same message.
  EXPECT_EQ("No Version Info Available.", ErrorOf<ENoVerInfoError>(textFile));
  EXPECT_EQ("No Version Info Available.", ErrorOf<ENoVerInfoError>(NO_VERSION_INFO));
  EXPECT_EQ("No Version Info Available.", ErrorOf<ENoVerInfoError>(textFile + ".missing"));
  EXPECT_EQ("No language info.", ErrorOf<EVerInfoError>(NO_TRANSLATION));
  DeleteFileA(textFile.c_str());
}

TEST(AboutBox, ShowsVersionBuildDateCopyrightAndProduct) {
  // SYSTEMTIME fields are year, month, day of week, day, hour, minute, second and millisecond, so
  // this is 4 March 2026 at 05:06:07. SystemTimeToFileTime ignores the day of week.
  const TModificationTimeChange fixedTime({2026, 3, 0, 4, 5, 6, 7, 0});
  auto about = TForm::Create<TFrmAbout>(nullptr);
  const TFormatSettings& settings = FormatSettings();
  // Built from the current format settings so the expectation holds under any locale.
  const std::string buildTime = FormatDateTime(settings.ShortDateFormat + " " + settings.LongTimeFormat,
                                               ComposeDateTime(MakeDate(2026, 3, 4), MakeTime(5, 6, 7, 0)));
  EXPECT_EQ("About Quillory", about->Caption());
  EXPECT_EQ("Quillory, my work partner.", about->lblSlogan->Caption());
  EXPECT_EQ("Version 3.0 (Build 0.324) Build At " + buildTime, about->LabelVerInfo->Caption());
  EXPECT_EQ("Copyright (C) 2026 Version fixture", about->LabelCopyRight->Caption());
  EXPECT_EQ("Quillory(TM)", about->LabelTitle->Caption());
  // Only the prefix is checked; the rest of the text is not fixed here.
  EXPECT_EQ("MailTo: ", about->LabelTechSupport->Caption().substr(0, 8));
}

TEST(AboutBox, BuildNumberShowsThousandsAndTheRest) {
  const struct {
    int build;
    const char* text;
  } cases[] = {{324, "0.324"}, {5, "0.5"}, {0, "0.0"}, {1000, "1.0"}, {12345, "12.345"}, {65535, "65.535"}};
  for (const auto& c : cases) EXPECT_EQ(c.text, TFrmAbout::BuildNumberText(c.build)) << c.build;
}
