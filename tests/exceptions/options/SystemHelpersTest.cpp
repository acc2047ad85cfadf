/*
 * Checks the system helpers against live Windows state. Each test builds real files, registry
 * values or time zone data, then compares the helper's result with what the matching Win32 call
 * reports. The file and registry tests remove what they created at their end.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>

#include "options/FileAccess.h"
#include "options/HostEnvironment.h"
#include "options/LocaleInfo.h"
#include "options/RegistryAccess.h"
#include "support/TempPath.h"

namespace {

// Long folder and file names with spaces make the file system give each part an 8.3 short name.
// The '~' assertion fails on a volume where short names are turned off.
TEST(SystemHelpers, LongFileNameFromShortNames) {
  const std::string folder = UniqueTempPath("Quillory long folder name").string();
  const std::string file = folder + "\\A rather long file name.text";
  CreateDirectoryA(folder.c_str(), nullptr);
  // The handle is closed at once, because only an empty file on disk is needed for short names to
  // exist.
  CloseHandle(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  char shortName[MAX_PATH] = {};
  ASSERT_GT(GetShortPathNameA(file.c_str(), shortName, MAX_PATH), 0u);
  ASSERT_NE(std::string(shortName).find('~'), std::string::npos) << shortName;

  char longName[MAX_PATH] = {};
  GetLongPathNameA(shortName, longName, MAX_PATH);  // the system's answer as the oracle
  EXPECT_EQ(GetLongFileName(shortName), longName);
  EXPECT_EQ(GetLongFileName(file), file) << "no short names: unchanged";

  // Keeps the short path up to its last backslash, which is the short form of the folder.
  const std::string shortFolder = std::string(shortName).substr(0, std::string(shortName).rfind('\\'));
  // Only the existing leading part is expanded to long names. The missing tail is kept as written,
  // even though it contains a '~'.
  EXPECT_EQ(GetLongFileName(shortFolder + "\\missing~1\\x.txt"),
            std::string(longName).substr(0, std::string(longName).rfind('\\')) + "\\missing~1\\x.txt");
  // The file goes first because RemoveDirectoryA removes only an empty folder.
  DeleteFileA(file.c_str());
  RemoveDirectoryA(folder.c_str());
}

TEST(SystemHelpers, FileDateTimeIsLocalToTwoSeconds) {
  const std::string file = UniqueTempPath("file-time.txt").string();
  const HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // The local time is 13:45:31.500 on a leap day. The expected 13:45:30 shows that the helper
  // drops the odd second and the milliseconds to the even second below.
  SYSTEMTIME localTime = {2024, 2, 0, 29, 13, 45, 31, 500};
  FILETIME local, universal;
  SystemTimeToFileTime(&localTime, &local);
  // Converted to UTC because SetFileTime stores UTC, so the helper must convert back to local time
  // for the match.
  LocalFileTimeToFileTime(&local, &universal);
  SetFileTime(handle, nullptr, nullptr, &universal);
  CloseHandle(handle);

  const TDateTime expected = ComposeDateTime(EncodeDate(2024, 2, 29), EncodeTime(13, 45, 30, 0));
  EXPECT_NEAR(GetFileDateTime(file), expected, 1e-9);
  DeleteFileA(file.c_str());
  // Once the file is gone, the helper returns 0 rather than failing.
  EXPECT_EQ(GetFileDateTime(file), 0);
}

TEST(SystemHelpers, RegistryStrings) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\QuilloryTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const char value[] = "Registered Owner";
  RegSetValueExA(key, "Owner", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
  RegSetValueExA(key, "Empty", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
  RegCloseKey(key);

  // A leading backslash on the subkey path is accepted and reads the same value.
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "\\Software\\QuilloryTest", "Owner"), "Registered Owner");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\QuilloryTest", "Owner"), "Registered Owner");
  // An empty value, a missing value and a missing key all give an empty string, so the result
  // cannot tell them apart.
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\QuilloryTest", "Empty"), "");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\QuilloryTest", "Missing"), "");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\NoSuchQuilloryKey", "Owner"), "");
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\QuilloryTest");
}

TEST(SystemHelpers, ClockAndCharsetAndHost) {
  TIME_ZONE_INFORMATION zone;
  const DWORD kind = GetTimeZoneInformation(&zone);
  // Bias counts minutes west of UTC, and DaylightBias is added only while daylight time is in
  // effect. For example, Bias -60 with no daylight gives +1 hour, and Bias -330 gives 5.5, which
  // lround turns into 6.
  const long bias = zone.Bias + (kind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0);
  EXPECT_EQ(GetUtcOffsetHours(), std::lround(-bias / 60.0));
  // The charset must fit in one byte.
  EXPECT_LT(GetDefaultCharset(), 256u);
  EXPECT_FALSE(IsHostIDE());
}

}  // namespace
