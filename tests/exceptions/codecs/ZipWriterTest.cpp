#include <gtest/gtest.h>

#include <fstream>

#include "codecs/ZipWriter.h"
#include "support/FileText.h"

// The archives written here are checked afterwards by fixtures/zip_oracle.py (Python's
// zipfile and zlib, and unzip), which runs as the test ZipArchiveOracle.
namespace {

const std::string kSources = ZIP_SOURCES;
const std::string kArchives = ZIP_ARCHIVES;

std::vector<std::string> SourceNames() {
  std::ifstream list(kSources + "/names.txt");
  std::vector<std::string> names;
  for (std::string name; std::getline(list, name);) names.push_back(name);
  EXPECT_FALSE(names.empty());
  return names;
}

}  // namespace

// A file that cannot be read is refused without spoiling the archive: the oracle finds
// every other file in it.
TEST(TZipWriter, ReplacesAnExistingArchiveAndPacksEveryReadableFile) {
  for (const auto& [archiveName, password] : {std::pair{"plain.zip", ""}, std::pair{"locked.zip", ZIP_PASSWORD}}) {
    SCOPED_TRACE(archiveName);
    const std::string archive = kArchives + "/" + archiveName;
    std::ofstream(archive, std::ios::binary) << std::string(200000, 'J');
    {
      TZipWriter writer(archive, password);
      bool first = true;
      for (const std::string& name : SourceNames()) {
        EXPECT_TRUE(writer.AddFile(kSources + "/" + name, name)) << name;
        if (first) {
          EXPECT_FALSE(writer.AddFile(kSources + "/no such file.txt", "no such file.txt"));
          EXPECT_FALSE(writer.AddFile(kSources, "folder"));
          first = false;
        }
      }
    }
    const std::string written = ReadFileText(archive);
    EXPECT_EQ("PK\x03\x04", written.substr(0, 4));
    EXPECT_LT(written.size(), 200000u);
  }
}

TEST(TZipWriter, AnArchiveThatCannotBeCreatedTakesNoFiles) {
  TZipWriter writer(kArchives + "/no such folder/archive.zip", "");
  EXPECT_FALSE(writer.AddFile(kSources + "/" + SourceNames().front(), "file"));
}
