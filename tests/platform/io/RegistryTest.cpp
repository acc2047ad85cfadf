/*
 * Checks the registry wrapper against the system's registry tool, which is run through a pipe as
 * an independent reader and writer. SetUp removes any leftover test key and creates it afresh
 * under the current user, open for writing. TearDown closes the key, deletes it, and asks the tool
 * to confirm that nothing is left. The tests cover value types as the tool lists and writes them,
 * messages for missing or mistyped values, relative and absolute key paths, subkey deletion and
 * read-only access.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "io/Registry.h"
#include "io/StringList.h"

// The system's own registry tool serves as the independent reader and writer.

namespace {

struct ToolResult {
  int exitCode;
  std::string output;
};

ToolResult RunRegTool(const std::string& arguments) {
  // Standard error is merged into the captured output, so the tool's error messages appear in
  // failure reports; the exit code comes from _pclose.
  const std::string command = "reg.exe " + arguments + " 2>&1";
  FILE* pipe = _popen(command.c_str(), "r");
  std::string output;
  char chunk[512];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
  return {_pclose(pipe), output};
}

// The "name type data" rows of a `reg query` listing.
std::vector<std::vector<std::string>> ValueRows(const std::string& listing) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    // Only lines indented by four spaces are value rows, so the key's name line and blank lines
    // are skipped.
    if (line.rfind("    ", 0) != 0) continue;
    std::istringstream words(line);
    std::vector<std::string> row;
    // Words split at whitespace, so a string containing a space gives extra columns, as the
    // Caption row expected below shows.
    for (std::string word; words >> word;) row.push_back(word);
    // A row needs at least a name and a type; an empty string value has just these two.
    if (row.size() >= 2) rows.push_back(row);
  }
  return rows;
}

class RegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    // The result is ignored because the key may well not exist.
    registry_.DeleteKey(kKey);
    ASSERT_TRUE(registry_.OpenKey(kKey, true));
  }
  void TearDown() override {
    registry_.CloseKey();
    EXPECT_TRUE(registry_.DeleteKey(kKey));
    EXPECT_FALSE(registry_.KeyExists(kKey));
    EXPECT_NE(0, RunRegTool("query \"" + ToolPath() + "\"").exitCode) << "test key left behind";
  }
  static std::string ToolPath(const std::string& below = "") {
    // Drops the leading backslash of kKey and puts the hive in front, giving "HKCU\Software\..."
    // plus an optional subkey.
    return "HKCU\\" + std::string(kKey).substr(1) + (below.empty() ? "" : "\\" + below);
  }

  static constexpr const char* kKey = "\\Software\\Quillory Tests\\RegistryTest";
  TRegistry registry_;
};

TEST_F(RegistryTest, WrittenValuesAreWhatTheRegistryToolLists) {
  registry_.WriteInteger("Height", 480);
  registry_.WriteInteger("Left", -5);
  registry_.WriteString("Caption", "Quillory position");
  registry_.WriteString("Empty", "");

  const ToolResult listing = RunRegTool("query \"" + ToolPath() + "\"");
  ASSERT_EQ(0, listing.exitCode) << listing.output;
  const std::vector<std::vector<std::string>> expected = {  // the tool lists them by name
      {"Caption", "REG_SZ", "Quillory", "position"},
      {"Empty", "REG_SZ"},
      {"Height", "REG_DWORD", "0x1e0"},
      {"Left", "REG_DWORD", "0xfffffffb"},
  };
  EXPECT_EQ(expected, ValueRows(listing.output)) << listing.output;
}

TEST_F(RegistryTest, ReadsValuesTheRegistryToolWrote) {
  const std::string key = "\"" + ToolPath() + "\"";
  for (const char* value : {"/v Width /t REG_DWORD /d 640", "/v Negative /t REG_DWORD /d 4294967295",
                            "/v Name /t REG_SZ /d \"two words\"", "/v Path /t REG_EXPAND_SZ /d \"%QuilloryUnset%\\x\"",
                            "/v Memory /t REG_BINARY /d 00001000"})
    ASSERT_EQ(0, RunRegTool("add " + key + " " + value + " /f").exitCode) << value;

  EXPECT_EQ(640, registry_.ReadInteger("Width"));
  EXPECT_TRUE(registry_.ReadBool("Width"));
  // 4294967295 sets all 32 bits, so reading it as a signed integer gives -1.
  EXPECT_EQ(-1, registry_.ReadInteger("Negative"));
  EXPECT_EQ("two words", registry_.ReadString("Name"));
  EXPECT_EQ("%QuilloryUnset%\\x", registry_.ReadString("Path"));  // not expanded
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), registry_.GetDataType("Memory"));
  ASSERT_EQ(4, registry_.GetDataSize("Memory"));
  uint32_t memory = 0;
  EXPECT_EQ(4, registry_.ReadBinaryData("Memory", &memory, sizeof memory));
  // The tool's hex 00001000 is stored as the bytes 00 00 10 00; read into a little-endian uint32_t
  // they give 0x100000.
  EXPECT_EQ(0x100000u, memory);
  // A missing value reports a size of -1 rather than raising.
  EXPECT_EQ(-1, registry_.GetDataSize("Nothing"));
}

TEST_F(RegistryTest, MissingOrMistypedValuesRaiseAndEarlierReadsStand) {
  registry_.WriteInteger("Height", 300);
  registry_.WriteString("Left", "12");

  int height = 0, left = 0;
  // The first read succeeds and assigns height; the second raises before assigning, so left keeps
  // 0.
  EXPECT_THROW(
      {
        height = registry_.ReadInteger("Height");
        left = registry_.ReadInteger("Left");
      },
      ERegistryException);
  EXPECT_EQ(300, height);
  EXPECT_EQ(0, left);

  struct Case {
    std::string name;
    bool asInteger;
    std::string message;
  };
  // Messages give the key path without the hive and without the leading backslash.
  const std::string where = "in \"Software\\Quillory Tests\\RegistryTest\"";
  const Case cases[] = {
      {"Top", true, "Registry value \"Top\" " + where + " does not exist"},
      {"Top", false, "Registry value \"Top\" " + where + " does not exist"},
      {"Left", true, "Registry value \"Left\" " + where + " is of type string, not integer"},
      {"Height", false, "Registry value \"Height\" " + where + " is of type integer, not string"},
  };
  for (const Case& c : cases) {
    try {
      if (c.asInteger)
        registry_.ReadInteger(c.name);
      else
        registry_.ReadString(c.name);
      ADD_FAILURE() << c.name << " was read";
    } catch (const ERegistryException& e) {
      EXPECT_EQ(c.message, e.Message());
    }
  }

  // With no key open, reads and writes raise, while ValueExists just returns false.
  registry_.CloseKey();
  EXPECT_THROW(registry_.ReadInteger("Height"), ERegistryException);
  EXPECT_THROW(registry_.WriteInteger("Height", 1), ERegistryException);
  EXPECT_FALSE(registry_.ValueExists("Height"));
}

TEST_F(RegistryTest, KeysOpenRelativeToTheOpenKeyAndDeleteWithTheirSubkeys) {
  // A path without a leading backslash is relative to the open key, and true creates it;
  // CurrentPath shows the joined path.
  ASSERT_TRUE(registry_.OpenKey("Quillory\\Position", true));
  EXPECT_EQ("Software\\Quillory Tests\\RegistryTest\\Quillory\\Position", registry_.CurrentPath());
  registry_.WriteInteger("Top", 7);
  // A leading backslash makes the path absolute from the root, which brings the test key back as
  // the open key.
  ASSERT_TRUE(registry_.OpenKey(kKey, false));
  EXPECT_TRUE(registry_.OpenKey(std::string(kKey) + "\\Other", true));
  ASSERT_TRUE(registry_.OpenKey(kKey, false));
  registry_.WriteString("Note", "n");

  // A failed open keeps the key that was open.
  EXPECT_FALSE(registry_.OpenKey("Missing", false));
  EXPECT_EQ("Software\\Quillory Tests\\RegistryTest", registry_.CurrentPath());
  EXPECT_TRUE(registry_.KeyExists("Quillory\\Position"));
  EXPECT_FALSE(registry_.KeyExists("Missing"));

  TStringList names;
  registry_.GetKeyNames(names);
  // Sorting makes the comparison independent of the order in which the names are listed.
  names.SetSorted(true);
  EXPECT_EQ("Other\r\nQuillory\r\n", names.Text());
  // GetValueNames replaces the key names rather than appending to them, as the single line of text
  // shows.
  registry_.GetValueNames(names);
  EXPECT_EQ("Note\r\n", names.Text());
  // Value names match without regard to case, so "note" finds "Note".
  EXPECT_TRUE(registry_.ValueExists("note"));
  EXPECT_TRUE(registry_.DeleteValue("Note"));
  EXPECT_FALSE(registry_.DeleteValue("Note"));

  EXPECT_EQ(0, RunRegTool("query \"" + ToolPath("Quillory\\Position") + "\" /v Top").exitCode);
  // Deleting the first-level subkey also removes Position below it, as both the wrapper and the
  // tool then confirm.
  EXPECT_TRUE(registry_.DeleteKey("Quillory"));
  EXPECT_FALSE(registry_.KeyExists("Quillory\\Position"));
  EXPECT_NE(0, RunRegTool("query \"" + ToolPath("Quillory") + "\"").exitCode);
  EXPECT_FALSE(registry_.DeleteKey("Quillory"));
}

TEST_F(RegistryTest, ReadOnlyKeysReadButDoNotWrite) {
  registry_.WriteInteger("Width", 10);
  TRegistry reader;
  // A second instance, with its root set explicitly, opens the same key read-only; its write
  // raises and the writer's value stays 10.
  reader.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reader.OpenKeyReadOnly(kKey));
  EXPECT_EQ(10, reader.ReadInteger("Width"));
  EXPECT_THROW(reader.WriteInteger("Width", 11), ERegistryException);
  EXPECT_EQ(10, registry_.ReadInteger("Width"));
}

}  // namespace
