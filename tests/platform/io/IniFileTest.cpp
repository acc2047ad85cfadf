/*
 * Tests TIniFile against Python's configparser through files exchanged on disk, and
 * TIniFileSnapshot against the system's profile functions. Expectations travel as plain text: a
 * [name] line for each section, followed by key, tab, value lines, read by LoadExpectation and
 * written by SaveExpectation. ExpectIniHolds then asks a TIniFile for that content through each of
 * its reading methods. The IniFileInTemp tests work on a temporary path that is removed before and
 * after each test. The snapshot tests write one text to files that both sides then read or change.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

#include "io/IniFile.h"
#include "io/IniFileSnapshot.h"
#include "io/StringList.h"
#include "platform/io/ProfileFunctionsOracle.h"
#include "support/FileText.h"
#include "support/TempPath.h"

// The files "python.ini"/"python.expect" are written by Python's configparser before this
// test runs (ini_oracle.py write); "windows.ini"/"windows.expect" written here are read by
// configparser afterwards (ini_oracle.py check). Both run through ctest.

namespace fs = std::filesystem;

namespace {

// Keys are kept in file order, since ExpectIniHolds compares its key and line lists in order.
struct Section {
  std::string name;
  std::vector<std::pair<std::string, std::string>> values;
};
using IniContent = std::vector<Section>;

// A line counts as a header only when it is bracketed. Other lines count only after a header and
// only when they hold a tab: the key is what precedes the first tab, and the value is the rest,
// tabs included. Anything else, such as a line before the first header, is skipped.
IniContent LoadExpectation(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + " is missing: run this test through ctest, which writes it first");
  IniContent content;
  for (std::string line; std::getline(in, line);) {
    if (line.size() > 1 && line.front() == '[' && line.back() == ']')
      content.push_back({line.substr(1, line.size() - 2), {}});
    else if (!content.empty() && line.find('\t') != std::string::npos)
      content.back().values.emplace_back(line.substr(0, line.find('\t')), line.substr(line.find('\t') + 1));
  }
  return content;
}

void SaveExpectation(const IniContent& content, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  for (const Section& section : content) {
    out << '[' << section.name << "]\n";
    for (const auto& [key, value] : section.values) out << key << '\t' << value << '\n';
  }
}

std::vector<std::string> ItemsOf(const TStringList& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
  return items;
}

// Every way of reading the file must agree with `expected`.
void ExpectIniHolds(const TIniFile& ini, const IniContent& expected) {
  // One list serves all three section reads, so each read is expected to replace what the list
  // held, as ReadSections is shown to do in AMissingFileReadsAsEmptyAndUnwritableFilesRaise.
  TStringList list;
  ini.ReadSections(list);
  std::vector<std::string> names;
  for (const Section& section : expected) names.push_back(section.name);
  EXPECT_EQ(names, ItemsOf(list));

  for (const Section& section : expected) {
    SCOPED_TRACE(section.name);
    std::vector<std::string> keys, lines;
    for (const auto& [key, value] : section.values) {
      keys.push_back(key);
      lines.push_back(key + "=" + value);
      EXPECT_EQ(value, ini.ReadString(section.name, key, "default")) << key;
      EXPECT_TRUE(ini.ValueExists(section.name, key)) << key;
    }
    ini.ReadSection(section.name, list);
    EXPECT_EQ(keys, ItemsOf(list));
    ini.ReadSectionValues(section.name, list);
    EXPECT_EQ(lines, ItemsOf(list));
    // SectionExists must hold only for a section with at least one key, so an expected section
    // without keys checks that it is reported missing.
    EXPECT_EQ(!keys.empty(), ini.SectionExists(section.name));
    EXPECT_FALSE(ini.ValueExists(section.name, "NoSuchKey"));
    EXPECT_EQ("default", ini.ReadString(section.name, "NoSuchKey", "default"));
  }
  EXPECT_FALSE(ini.SectionExists("No such section"));
}

// The TIniFile gets an absolute path, while the expectation files are opened relative to the
// current directory, so both name files in the same folder.
std::string FullPath(const std::string& name) { return fs::absolute(name).string(); }

TEST(IniFile, ReadsAFileAsPythonsConfigParserDoes) {
  const TIniFile ini(FullPath("python.ini"));
  const IniContent expected = LoadExpectation("python.expect");
  // An expectation holding no section would leave nothing to check, so it stops the test.
  ASSERT_FALSE(expected.empty());
  ExpectIniHolds(ini, expected);
  // Unlike configparser, the system compares section and key names without case.
  EXPECT_EQ("New Year", ini.ReadString("HOLIDAY 1", "holidayname", ""));
}

TEST(IniFile, WritesAFilePythonsConfigParserReads) {
  const std::string path = FullPath("windows.ini");
  // A file left by an earlier run would add its keys to what is checked.
  fs::remove(path);
  TIniFile ini(path);
  ini.WriteString("Holiday 1", "HolidayName", "New Year");
  ini.WriteBool("Holiday 1", "HolidayEnabled", true);
  ini.WriteInteger("Holiday 1", "HolidayType", 2);
  ini.WriteInteger("Holiday 1", "MonthOfYear", 0);
  ini.WriteInteger("Holiday 1", "DayOfMonth", 1);
  ini.WriteString("Holiday 1", "HolidayRPDesc", "Every January 1");
  ini.WriteString("Holiday 2", "HolidayName", "F\xeate; a=b");
  ini.WriteBool("Holiday 2", "HolidayEnabled", false);
  ini.WriteInteger("Holiday 2", "HolidayType", 3);
  ini.WriteInteger("Holiday 2", "Instance", 4);
  ini.WriteInteger("Holiday 2", "WeekMask", -9);
  ini.WriteString("Holiday 2", "HolidayRPDesc", "");
  // Holiday 5 and Instance are written only to be removed again, and HolidayType is written twice.
  // The expectation holds neither removed entry, and it keeps HolidayType in its first place with
  // its later value.
  ini.WriteString("Holiday 5", "HolidayName", "gone");
  ini.WriteInteger("Holiday 2", "HolidayType", 2);  // rewritten in place
  ini.DeleteKey("Holiday 2", "Instance");
  ini.EraseSection("Holiday 5");
  // The file is brought up to date before it is read back, and before configparser reads it after
  // this test.
  ini.UpdateFile();

  const IniContent expected = {
      {"Holiday 1",
       {{"HolidayName", "New Year"},
        {"HolidayEnabled", "1"},
        {"HolidayType", "2"},
        {"MonthOfYear", "0"},
        {"DayOfMonth", "1"},
        {"HolidayRPDesc", "Every January 1"}}},
      {"Holiday 2",
       {{"HolidayName", "F\xeate; a=b"},
        {"HolidayEnabled", "0"},
        {"HolidayType", "2"},
        {"WeekMask", "-9"},
        {"HolidayRPDesc", ""}}},
  };
  ExpectIniHolds(ini, expected);
  // Written whatever the checks above found, for configparser to compare windows.ini with it.
  SaveExpectation(expected, "windows.expect");
}

class IniFileInTemp : public testing::Test {
 protected:
  void SetUp() override { fs::remove(path_); }
  void TearDown() override { fs::remove(path_); }
  const std::string path_ = UniqueTempPath("ini-test.ini").string();
};

// Each row's boolean is whether its integer read is nonzero, and text that does not read as an
// integer gives the defaults 77 and true. For example, 2147483648 lies past the int32 range, while
// hex 0XFFFFFFFF wraps to -1.
TEST_F(IniFileInTemp, NumbersAndBooleansFallBackToTheDefaultUnlessWellFormed) {
  TIniFile ini(path_);
  struct Case {
    const char* text;
    int32_t integer;  // as read with default 77
    bool boolean;     // as read with default true
  };
  const Case cases[] = {
      {"12", 12, true},           {"-7", -7, true},         {"+5", 5, true},          {"0", 0, false},
      {"  42  ", 42, true},       {"0x1F", 31, true},       {"0XFFFFFFFF", -1, true}, {"2147483647", 2147483647, true},
      {"2147483648", 77, true},   {"-2147483648", INT32_MIN, true}, {"12abc", 77, true}, {"abc", 77, true},
      {"", 77, true},             {"false", 77, true},      {"0x", 77, true},         {"1.5", 77, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case overwrites the same key, so each read sees only that case's text.
    ini.WriteString("Numbers", "Value", c.text);
    EXPECT_EQ(c.integer, ini.ReadInteger("Numbers", "Value", 77));
    EXPECT_EQ(c.boolean, ini.ReadBool("Numbers", "Value", true));
  }
  EXPECT_FALSE(ini.ReadBool("Numbers", "Missing", false));
  EXPECT_EQ(-3, ini.ReadInteger("Missing section", "Value", -3));
}

TEST_F(IniFileInTemp, AMissingFileReadsAsEmptyAndUnwritableFilesRaise) {
  const TIniFile missing(path_);
  TStringList sections;
  sections.Add("stale");
  // The stale item is gone after reading a file that does not exist, so ReadSections clears the
  // list before filling it, and the read creates no file.
  missing.ReadSections(sections);
  EXPECT_EQ(0, sections.Count());
  EXPECT_EQ("fallback", missing.ReadString("Holiday 1", "HolidayName", "fallback"));
  EXPECT_FALSE(fs::exists(path_));

  // The folder of this path does not exist, so the write must raise, naming the path and giving a
  // reason after the prefix.
  const std::string unwritable = (UniqueTempPath("no-such-folder") / "Holiday.INI").string();
  TIniFile ini(unwritable);
  try {
    ini.WriteString("Holiday 1", "HolidayName", "x");
    ADD_FAILURE() << "write reported success";
  } catch (const EIniFileException& e) {
    const std::string prefix = "Unable to write to \"" + unwritable + "\". ";
    EXPECT_EQ(prefix, e.Message().substr(0, prefix.size()));
    EXPECT_GT(e.Message().size(), prefix.size() + 3) << e.Message();
  }
}

// The snapshot reads a file in one go; the system's profile functions, asked key by key,
// are its oracle on the awkward corners of real files.
TEST_F(IniFileInTemp, ASnapshotReadsWhatTheProfileFunctionsRead) {
  // Each text probes corners: a key before any section, blanks and tabs around names and values,
  // quotes, a line without =, a key without a name, and headers differing only in blanks or case.
  // Others add a header without ], an empty header, CR-only and LF-only line ends, a last line
  // ended by Ctrl-Z, a byte-order mark, and bytes above 127.
  const char* const files[] = {
      "stray=before\r\n[Holiday 1]\r\n  HolidayName = New Year  \r\nQuoted=\"  blanks  \"\r\nHalf=\"open\r\n"
      "Single='x'\r\nEmpty=\r\n; comment=looks like a key\r\nNoValue\r\n=no name\r\n",
      "[ Spaced ]\nKey=1\n[spaced]\nKey=2\n[Dup]\nA=first\n[DUP]\nA=second\nB=only in the second\n",
      "[Tabs]\r\n\tKey\t=\tvalue\t\r\n[Broken\r\nAfter=broken header\r\n[]\r\nNameless=1\r\n",
      "[CR]\rA=1\r\rB=2\r[LF]\nA=3\n\n[End]\r\nZ=ctrl z\x1a",
      "\xef\xbb\xbf[Utf8]\r\nName=F\xc3\xaate\r\n",
      "[Cp1252]\r\nName=F\xeate\r\n[Upper \xca]\r\nK=v\r\n",
  };
  // Keys are also asked in another case, padded with blanks, empty, and in the form of a comment
  // line.
  const std::vector<std::string> keys = {"Key", "key", " Key ", "HolidayName", "Quoted", "Half", "Single", "Empty",
                                         "; comment", "NoValue", "", "A", "B", "After", "Nameless", "Z", "Name",
                                         "K", "stray"};
  for (const char* text : files) {
    SCOPED_TRACE(text);
    std::ofstream(path_, std::ios::binary) << text;
    const TIniFile ini(path_);
    const TIniFileSnapshot snapshot = TIniFileSnapshot::Read(path_);
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(ItemsOf(sections), snapshot.Sections());
    // Each section is asked as found, padded with blanks and upper-cased, and the empty name
    // reaches the keys that come before any header.
    std::vector<std::string> asked = snapshot.Sections();
    for (const std::string& section : snapshot.Sections()) {
      asked.push_back(" " + section + " ");
      std::string upper = section;
      for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      asked.push_back(upper);
    }
    asked.push_back("");
    for (const std::string& section : asked)
      for (const std::string& key : keys)
        EXPECT_EQ(ini.ReadString(section, key, "default"), snapshot.ReadString(section, key, "default"))
            << "[" << section << "] " << key;
  }
}

TEST_F(IniFileInTemp, ASnapshotOfAMissingFileIsEmptyAndALockedOneIsRefusedWithTheReason) {
  // Neither a missing file nor a missing folder raises; both read as a file with no sections.
  EXPECT_TRUE(TIniFileSnapshot::Read(path_).Sections().empty());
  EXPECT_TRUE(TIniFileSnapshot::Read((UniqueTempPath("no-such-folder") / "x.ini").string()).Sections().empty());
  std::ofstream(path_, std::ios::binary) << "[A]\r\nB=1\r\n";
  // A sharing mode of 0 keeps every other opening out while this handle is held.
  const HANDLE lock = CreateFileA(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  try {
    TIniFileSnapshot::Read(path_);
    ADD_FAILURE() << "read a file held without sharing";
  } catch (const EIniFileException& e) {
    char reason[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_SHARING_VIOLATION, 0,
                   reason, sizeof reason, nullptr);
    // Trailing white space of the system text is cut, because the message is expected without it.
    std::string expected = reason;
    while (!expected.empty() && isspace(static_cast<unsigned char>(expected.back()))) expected.pop_back();
    EXPECT_EQ(e.Message(), "Unable to read \"" + path_ + "\". " + expected);
  }
  CloseHandle(lock);
  EXPECT_EQ(TIniFileSnapshot::Read(path_).ReadString("A", "B", ""), "1");
}

// A holiday's keys written, and a section erased, by the snapshot and by the profile
// functions on copies of one odd file: both files must hold the same after the profile
// functions have read and written each, and every line the snapshot did not change must
// still be in its file as it was.
TEST_F(IniFileInTemp, ChangesOfASnapshotLeaveWhatTheProfileFunctionsLeave) {
  // A line of 100000 characters appears once as a value and once as a comment.
  const std::string longLine(100000, 'x');
  const std::vector<std::string> files = {
      "; holidays\r\n\r\n[Holiday 1]\r\n  HolidayName = Old  \r\n; inside\r\n\r\nNoEq\r\nHolidayType=3\r\n"
      "Unknown=kept\r\n\r\n[Other]\r\nX=1\r\n",
      "[Holiday 1]\nHolidayName=Old\nHolidayEnabled=1\n\n[Other]\nX=1\n",
      "[Holiday 1]\rHolidayName=Old\r[Other]\rX=1\r",
      "[Other]\r\nX=1\r\n[Holiday 1]\r\nHolidayName=Old",
      "[Holiday 1]\r\nHolidayName=first\r\nHolidayName=second\r\nMonthOfYear=9\r\nMonthOfYear=10\r\n",
      "[Holiday 1]\r\nHolidayName=a\r\n[Holiday 2]\r\nHolidayName=b\r\n[holiday 1]\r\nHolidayName=c\r\n"
      "HolidayType=2\r\nMonthOfYear=1\r\nDayOfMonth=2\r\nHolidayRPDesc=x\r\n",
      "[Holiday 1]\r\nHolidayName=Old\r\nLong=" + longLine + "\r\n;" + longLine + "\r\n[Other]\r\nX=1\r\n",
      "[Holiday 1]\r\nHolidayName\r\n=nameless\r\nHolidayEnabled\r\n",
      "stray=before\r\n[ holiday 1 ]\r\n\tholidayname\t=\tOld\t\r\n[Broken\r\nDayOfMonth=5\r\n",
      "[Other]\r\nX=1\r\n",
      "",
      "[Holiday 1]\r\nHolidayName=Old\r\n\x1a",
      "\xef\xbb\xbf[Holiday 1]\r\nHolidayName=Old\r\nNote=\xe4\xb8\xad F\xc3\xaate\r\n",
      Utf16Bytes(L"\xfeff[Holiday 1]\r\nN=\x4e2d\r\n", false),
      Utf16Bytes(L"\xfeff[Holiday 1]\r\nN=\x4e2d\r\n", true),
  };
  const std::vector<std::pair<const char*, const char*>> keys = {
      {"HolidayName", "F\xeate du travail"}, {"HolidayEnabled", "1"}, {"HolidayType", "2"},
      {"MonthOfYear", "4"},  {"DayOfMonth", "1"},    {"HolidayRPDesc", "Every May 1"}};
  int copy = 0;
  for (const std::string& text : files) {
    SCOPED_TRACE(text.substr(0, 80));
    for (const bool erase : {false, true}) {
      // Each file and mode gets two fresh copies numbered from copy: the first file uses path_1
      // and path_2 for writing, then path_3 and path_4 for erasing. The fixture removes only path_
      // itself, so the DeleteFileA calls below are the only cleanup of these copies.
      const std::string ours = path_ + std::to_string(++copy), theirs = path_ + std::to_string(++copy);
      WriteFileText(ours, text);
      WriteFileText(theirs, text);
      TIniFileSnapshot file = TIniFileSnapshot::Read(ours);
      if (erase) {
        file.EraseSection("Holiday 1");
        // A null key asks the profile functions to erase the whole section.
        WritePrivateProfileStringA("Holiday 1", nullptr, nullptr, theirs.c_str());
      } else {
        for (const auto& [key, value] : keys) {
          file.WriteString("Holiday 1", key, value);
          // A failed profile write stops the test, since the comparisons below would then mean
          // nothing.
          ASSERT_TRUE(WritePrivateProfileStringA("Holiday 1", key, value, theirs.c_str()));
        }
      }
      // Null for all three arguments makes the system flush its cached profile writes to the file
      // before the file is read back.
      WritePrivateProfileStringA(nullptr, nullptr, nullptr, theirs.c_str());
      file.Write();
      const std::string written = ReadFileText(ours);
      // Both texts go through AsTheProfileFunctionsWriteIt before they are compared, and then each
      // key is read from both files with ProfileString.
      EXPECT_EQ(AsTheProfileFunctionsWriteIt(written), AsTheProfileFunctionsWriteIt(ReadFileText(theirs)))
          << (erase ? "erased" : "written");
      for (const auto& [key, value] : keys)
        EXPECT_EQ(ProfileString(ours, "Holiday 1", key), ProfileString(theirs, "Holiday 1", key)) << key;
      // Erasing may remove only one run of lines, and writing may change at most seven lines, one
      // more than the six keys.
      if (erase)
        EXPECT_TRUE(IsWithoutOneRunOfLines(text, written)) << written.substr(0, 200);
      else
        EXPECT_TRUE(KeepsAllLinesButAtMost(keys.size() + 1, text, written)) << written.substr(0, 200);
      DeleteFileA(ours.c_str());
      DeleteFileA(theirs.c_str());
    }
  }
}

}  // namespace
