#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>

#include "BufferModuleImage.h"
#include "DebugDataLookups.h"
#include "debuginfo/DebugInfoSources.h"
#include "debuginfo/VXDebugInfoJedy.h"
#include "debuginfo/VXDebugInfoMap.h"
#include "debuginfo/VXDebugInfoTD32.h"

namespace {
std::string DebugDataFolder() {
  char path[MAX_PATH];
  std::string self(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
  return self.substr(0, self.find_last_of("\\/")) + "\\debugdata\\";
}

// The line-table library loaded three times, with a map file (and JDBG and TD32 files)
// beside it, with a "JCLDEBUG" section (and a damaged map and TD32 file beside it), and
// with TD32 data behind its debug directory (and a JDBG file beside it), all at once so that two of them are moved from their preferred
// base: each gets the source the order prefers, reads the loaded image in place, and
// resolves every address as addr2line does.
TEST(DebugDataLoadedTest, EachLoadedLibraryGetsThePreferredSourceAndAgreesWithAddr2line) {
  const std::string folder = DebugDataFolder();
  std::vector<TExpectedLookup> lookups = ReadLookups(folder + "LineTableLibrary.lookups");
  ASSERT_GT(lookups.size(), 200u);
  ASSERT_TRUE(CopyFileA((folder + "LineTableLibrary.jdbg").c_str(), (folder + "LineTableLibraryTd32.jdbg").c_str(), FALSE));
  const std::string damaged[] = {folder + "LineTableLibraryJdbg.map", folder + "LineTableLibraryJdbg.tds"};
  std::ofstream(damaged[0], std::ios::binary) << "Detailed map of segments\r\n 0001:00000000 FFFFFFFF C=CODE";
  // A trailer that points back at a leading signature, whose directory lies beyond the data.
  std::ofstream(damaged[1], std::ios::binary) << std::string("FB09\x00\x01\x00\x00" "FB09\x10\x00\x00\x00", 16);
  struct {
    const char* Module;
    bool (*IsExpectedKind)(const TVXDebugInfoSource*);
  } cases[] = {
      {"LineTableLibrary.dll", [](const TVXDebugInfoSource* s) { return dynamic_cast<const TVXDebugInfoMap*>(s) != nullptr; }},
      {"LineTableLibraryJdbg.dll", [](const TVXDebugInfoSource* s) { return dynamic_cast<const TVXDebugInfoJedy*>(s) != nullptr; }},
      {"LineTableLibraryTd32.dll", [](const TVXDebugInfoSource* s) { return dynamic_cast<const TVXDebugInfoTD32*>(s) != nullptr; }},
  };
  std::vector<HMODULE> loaded;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Module);
    const std::string path = folder + c.Module;
    HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(module, nullptr);
    loaded.push_back(module);
    uint32_t handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module));
    std::unique_ptr<TVXDebugInfoSource> source;
    ASSERT_TRUE(CreateDebugInfoSource(handle, source));
    EXPECT_TRUE(c.IsExpectedKind(source.get()));
    std::vector<std::string> disagreements = CompareLookups(*source, lookups, ImageBaseOf(ReadFileBytes(path)), handle);
    EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " of " << lookups.size()
                                       << " disagree, first: " << disagreements.front();
  }
  EXPECT_NE(loaded.front(), loaded.back());
  for (HMODULE module : loaded) FreeLibrary(module);
  DeleteFileA((folder + "LineTableLibraryTd32.jdbg").c_str());
  for (const std::string& file : damaged) DeleteFileA(file.c_str());
}
}  // namespace
