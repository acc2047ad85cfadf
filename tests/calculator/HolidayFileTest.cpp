/*
 * Tests reading and writing the holiday INI file through TIniFileSnapshot and the holiday rule
 * functions. Each test gets a fresh temporary folder holding a copy of the fixture Holiday.INI.
 * The usual flow is: File reads a snapshot, WriteHolidayRule and EraseSection change it in memory,
 * and Write replaces the file. The tests check which sections count as rules, the exact text after
 * edits, error messages that name the section and key, and that a file held open by another
 * program is neither read nor replaced.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Calendar.h"
#include "support/FileText.h"
#include "HolidayFile.h"
#include "io/SystemErrorText.h"
#include "support/TempPath.h"

namespace {

class HolidayFileTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = UniqueTempPath("holidays").string();
    CreateDirectoryA(folder_.c_str(), nullptr);
    path_ = folder_ + "\\Holiday.INI";
    // Clears any attributes on the path before the copy is written. On a new path there is nothing
    // to clear.
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    WriteFileText(path_, ReadFileText(QUILLORY_FIXTURES "/Holiday.INI"));
  }
  void TearDown() override {
    // A read-only attribute would make DeleteFileA fail, so it is cleared first.
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path_.c_str());
  }
  // Reads the file anew on every call, so it shows the last Write.
  TIniFileSnapshot File() const { return TIniFileSnapshot::Read(path_); }
  std::vector<std::string> FolderContents() const {
    std::vector<std::string> names;
    // Only names are collected, enough to show that no extra file was left behind.
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    return names;
  }
  std::string folder_, path_;
};

THolidayRule Rule(const char* section, const char* name, int kind) {
  // The fields not set here keep THolidayRule's defaults.
  THolidayRule rule;
  rule.section = section;
  rule.name = name;
  rule.kind = kind;
  return rule;
}

}  // namespace

TEST_F(HolidayFileTest, ReadsTheHolidaySectionsOnly) {
  const std::vector<THolidayRule> rules = ReadHolidayRules(File());
  // The fixture also has an [Options] section, which is not a rule.
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].section, "Holiday 1");
  EXPECT_EQ(rules[0].name, "New Year");
  EXPECT_EQ(rules[1].name, "Labour Day");
  EXPECT_EQ(rules[1].kind, 3);
  EXPECT_EQ(rules[1].weekMaskIndex, 4);
  EXPECT_EQ(rules[1].monthIndex, 8);
}

TEST_F(HolidayFileTest, AddingEditingAndDeletingGiveTheExpectedText) {
  TIniFileSnapshot file = File();
  THolidayRule once = Rule("Holiday 2", "Founders", 4);
  once.date = MakeDate(2008, 7, 1);
  once.enabled = false;
  WriteHolidayRule(file, once);
  // Labour Day becomes a yearly date: its n-th day keys stay behind.
  THolidayRule labour = Rule("Holiday 3", "Labour Day", 2);
  labour.monthIndex = 4;
  labour.dayOfMonth = 1;
  WriteHolidayRule(file, labour);
  file.EraseSection("Holiday 1");
  file.Write();
  // The file's line ends and blank lines stay.
  EXPECT_EQ(ReadFileText(path_),
            "[Options]\nKeep=this section\n\n"
            "[Holiday 3]\nHolidayName=Labour Day\nHolidayEnabled=1\nHolidayType=2\nInstance=0\n"
            "WeekMask=4\nMonthOfYear=4\nHolidayRPDesc=Every May 1\nDayOfMonth=1\n"
            "[Holiday 2]\nHolidayName=Founders\nHolidayEnabled=0\nHolidayType=4\nHolidayDate=7/1/2008\n"
            "HolidayRPDesc=7/1/2008 (Tuesday)\n");
  const std::vector<THolidayRule> rules = ReadHolidayRules(File());
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_FALSE(rules[1].enabled);
  EXPECT_EQ(ReadHolidayRule(File(), "Holiday 2").date, MakeDate(2008, 7, 1));

  // Without a chosen pattern the section gets no type.
  file = File();
  WriteHolidayRule(file, Rule("Holiday 4", "Unsorted", 0));
  file.Write();
  EXPECT_NE(ReadFileText(path_).find("[Holiday 4]\nHolidayName=Unsorted\nHolidayEnabled=1\nHolidayRPDesc=\n"),
            std::string::npos);
}

TEST_F(HolidayFileTest, UnreadableValuesNameTheirSectionAndKey) {
  const struct {
    const char* section;
    const char* message;
  } cases[] = {
      {"[Holiday 9]\r\nHolidayType=2\r\nDayOfMonth=x1\r\n",
       "in section [Holiday 9], the value \"x1\" of DayOfMonth is not a valid number."},
      {"[Holiday 9]\r\nHolidayType=3\r\nWeekMask=10\r\n",
       "in section [Holiday 9], the value \"10\" of WeekMask is outside 0..9."},
      {"[Holiday 9]\r\nHolidayType=2\r\nMonthOfYear=12\r\n",
       "in section [Holiday 9], the value \"12\" of MonthOfYear is outside 0..11."},
      {"[Holiday 9]\r\nHolidayEnabled=yes\r\n",
       "in section [Holiday 9], the value \"yes\" of HolidayEnabled is not a valid number."},
      {"[Holiday 9]\r\nHolidayType=2\r\nMonthOfYear=1\r\nDayOfMonth=30\r\n",
       "in section [Holiday 9], the value \"30\" of DayOfMonth is no day of February."},
      {"[Holiday 9]\r\nHolidayType=2\r\nMonthOfYear=3\r\nDayOfMonth=31\r\n",
       "in section [Holiday 9], the value \"31\" of DayOfMonth is no day of April."},
  };
  for (const auto& c : cases) {
    WriteFileText(path_, c.section);
    try {
      ReadHolidayRules(File());
      // Reached only when no exception was thrown. The loop then goes on to the next case.
      ADD_FAILURE() << c.section;
    } catch (const EHolidayFileError& e) {
      EXPECT_EQ(e.Message(), "The holiday file " + path_ + " cannot be read: " + c.message);
    }
  }
  // A disabled holiday is never counted: its other values are not read for a Count.
  WriteFileText(path_, "[Holiday 9]\r\nHolidayEnabled=0\r\nHolidayType=x\r\nDayOfMonth=x1\r\n");
  // ReadHolidayRules skips the other keys of a disabled section, but ReadHolidayRule reads them
  // all and throws.
  EXPECT_FALSE(ReadHolidayRules(File()).at(0).enabled);
  EXPECT_THROW(ReadHolidayRule(File(), "Holiday 9"), EHolidayFileError) << "the entry dialog reads them";
  // 29 February exists in leap years.
  WriteFileText(path_, "[Holiday 9]\r\nHolidayType=2\r\nMonthOfYear=1\r\nDayOfMonth=29\r\n");
  EXPECT_EQ(ReadHolidayRules(File()).at(0).dayOfMonth, 29);
  // A one-off date that is missing or no date is today, for a Count and for the entry dialog.
  for (const char* section : {"[Holiday 9]\r\nHolidayType=4\r\n", "[Holiday 9]\r\nHolidayType=4\r\nHolidayDate=\r\n",
                              "[Holiday 9]\r\nHolidayType=4\r\nHolidayDate=31/31/2024\r\n"}) {
    WriteFileText(path_, section);
    // A missing, empty or impossible one-off date reads as CurrentDate() in both readers.
    EXPECT_EQ(ReadHolidayRules(File()).at(0).date, CurrentDate()) << section;
    EXPECT_EQ(ReadHolidayRule(File(), "Holiday 9").date, CurrentDate()) << section;
  }
  // A type the reader does not know has no dates and is no error.
  WriteFileText(path_, "[Holiday 9]\r\nHolidayType=7\r\nHolidayDate=bad\r\n");
  EXPECT_EQ(ReadHolidayRules(File()).at(0).kind, 7);
}

TEST_F(HolidayFileTest, AFileThatCannotBeWrittenIsReportedAndKept) {
  const std::string before = ReadFileText(path_);
  // Another program holds the file open without sharing it.
  const HANDLE lock = CreateFileA(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  try {
    File();
    ADD_FAILURE() << "a file held without sharing was read";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to read \"" + path_ + "\". " + SystemErrorText(ERROR_SHARING_VIOLATION));
  }
  // The snapshot is built from text read before the lock, so the write can be attempted.
  TIniFileSnapshot file(before, path_);
  WriteHolidayRule(file, Rule("Holiday 2", "Founders", 2));
  file.EraseSection("Holiday 1");
  try {
    file.Write();
    ADD_FAILURE() << "a file held without sharing was replaced";
  } catch (const EIniFileException& e) {
    const std::string prefix = "Unable to write to \"" + path_ + "\". ";
    EXPECT_EQ(e.Message().substr(0, prefix.size()), prefix);
    // Only the length of the system's reason is checked, since its wording comes from the system.
    EXPECT_GT(e.Message().size(), prefix.size() + 3) << "the system's reason";
  }
  CloseHandle(lock);
  EXPECT_EQ(ReadFileText(path_), before);
  // The failed write must leave the original text and no extra file in the folder.
  EXPECT_EQ(FolderContents(), std::vector<std::string>{"Holiday.INI"}) << "the new file is removed";
  EXPECT_TRUE(EnsureFileExists(path_));
  // The path below would need an existing file as its folder, so this returns false.
  EXPECT_FALSE(EnsureFileExists(path_ + "\\Holiday.INI")) << "a file stands where the folder would be";
  // A missing folder is made.
  const std::string folder = path_ + ".Config", missing = folder + "\\Holiday.INI";
  // The missing folder is created along with the file.
  EXPECT_TRUE(EnsureFileExists(missing));
  EXPECT_NE(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileA(missing.c_str());
  RemoveDirectoryA(folder.c_str());
}
