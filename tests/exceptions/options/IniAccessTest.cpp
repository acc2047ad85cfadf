/*
 * Tests the INI and file-access helpers against a private profile folder. Each test points
 * %UserProfile% at a per-process folder under the temporary path, so any fallback under "\Veltrix"
 * lands there. TearDown restores the variable, deletes the files registered through Created and
 * removes the fallback folders. The cases cover an unreachable path, values cut to 2047
 * characters, bare names resolved into the Windows folder, and the rules of EnsureAccessibleFile.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "options/FileAccess.h"
#include "options/IniAccess.h"

namespace {

// Points %UserProfile% at a fresh folder for the test and restores it afterwards.
class IniAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps runs in separate processes from sharing one folder.
    profile_ = std::string(temp) + "quillory-profile-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(profile_.c_str(), nullptr);
    oldProfile_ = GetEnvVar("UserProfile");
    SetEnvironmentVariableA("UserProfile", profile_.c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableA("UserProfile", oldProfile_.c_str());
    // Only files registered through Created are deleted, and RemoveDirectoryA fails on a folder
    // that still holds anything, so an unregistered file leaves its folders behind.
    for (const std::string& file : created_) DeleteFileA(file.c_str());
    RemoveDirectoryA((profile_ + "\\Veltrix\\IniAccessTest").c_str());
    RemoveDirectoryA((profile_ + "\\Veltrix").c_str());
    RemoveDirectoryA(profile_.c_str());
  }
  std::string Created(const std::string& file) {
    created_.push_back(file);
    return file;
  }

  std::string profile_;
  std::string oldProfile_;
  std::vector<std::string> created_;
};

TEST_F(IniAccessTest, UnwritablePlaceFallsBackToTheProfileFolder) {
  const std::string unreachable = "C:\\no-such-folder-for-quillory\\Veltrix.ini";
  const std::string fallback = Created(profile_ + "\\Veltrix\\Veltrix.ini");
  // Before any write the fallback file does not exist, so the default comes back.
  EXPECT_EQ(ReadIniString(unreachable, "Dialog", "Email", "none"), "none");

  // The write cannot reach its folder and lands in <profile>\Veltrix under the same file name;
  // later reads through the unreachable name find it there.
  WriteIniString(unreachable, "Dialog", "Email", "user@example.org");
  EXPECT_NE(GetFileAttributesA(fallback.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadIniString(unreachable, "Dialog", "Email", "none"), "user@example.org");
  EXPECT_EQ(ReadIniString(fallback, "Dialog", "Email", "none"), "user@example.org");
  EXPECT_EQ(ReadIniString(unreachable, "Dialog", "Missing", "dflt"), "dflt");
}

TEST_F(IniAccessTest, WritableFolderIsUsedAndLongValuesAreCut) {
  const std::string file = Created(profile_ + "\\own.ini");
  const std::string longValue(3000, 'v');
  WriteIniString(file, "S", "Long", longValue);
  // 3000 characters are written but only the first 2047 are read back.
  EXPECT_EQ(ReadIniString(file, "S", "Long", ""), longValue.substr(0, 2047));
  EXPECT_EQ(GetFileAttributesA((profile_ + "\\Veltrix").c_str()), INVALID_FILE_ATTRIBUTES) << "no fallback needed";
}

TEST_F(IniAccessTest, NameWithoutFolderLivesInTheWindowsFolder) {
  const std::string name = "quillory-ini-test-" + std::to_string(GetCurrentProcessId()) + ".ini";
  Created(GetWindowsFolder() + "\\" + name);
  WriteIniString(name, "S", "K", "in windows");
  EXPECT_EQ(ReadIniString(GetWindowsFolder() + "\\" + name, "S", "K", ""), "in windows");
  EXPECT_EQ(ReadIniString(name, "S", "K", ""), "in windows");
}

TEST_F(IniAccessTest, AccessibleFileRules) {
  std::string name = "C:\\no-such-folder-for-quillory\\report.log";
  EXPECT_FALSE(EnsureAccessibleFile(name, true, true)) << "nothing to read anywhere";

  // Asking for write access to the unreachable name succeeds by rewriting the name into a folder
  // under <profile>\Veltrix, here IniAccessTest, with the file name kept.
  EXPECT_TRUE(EnsureAccessibleFile(name, true, false));
  EXPECT_EQ(name, profile_ + "\\Veltrix\\IniAccessTest\\report.log");
  EXPECT_EQ(GetFileAttributesA(name.c_str()), INVALID_FILE_ATTRIBUTES) << "the probe leaves no file behind";

  std::string existing = Created(profile_ + "\\present.txt");
  CloseHandle(CreateFileA(existing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  EXPECT_TRUE(EnsureAccessibleFile(existing, false, true));
  EXPECT_EQ(existing, profile_ + "\\present.txt");

  // With UserProfile removed, GetProfileFolder yields only a backslash.
  SetEnvironmentVariableA("UserProfile", nullptr);
  EXPECT_EQ(GetProfileFolder(), "\\");
}

}  // namespace
