/*
 * Checks that every debug-info reader resolves the line-table library's code addresses as
 * addr2line does. The expected lookups come from a file in the data folder; for each reader kind a
 * DLL from that folder is laid out in memory at its preferred base, wrapped in a buffer image and
 * handed to the reader, and CompareLookups returns one text per disagreement. The test is skipped
 * when the lookups file is absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "BufferModuleImage.h"
#include "DebugDataLookups.h"
#include "debuginfo/VXDebugInfoJedy.h"
#include "debuginfo/VXDebugInfoMap.h"
#include "debuginfo/VXDebugInfoTD32.h"

namespace {
using TMakeSource = std::function<std::unique_ptr<TVXDebugInfoSource>(std::unique_ptr<TVXModuleImage>)>;

// Returns a factory that moves the module image into a new TSource, so the kinds table can hold
// different reader types behind one std::function.
template <typename TSource>
TMakeSource Make() {
  return [](std::unique_ptr<TVXModuleImage> image) { return std::make_unique<TSource>(std::move(image)); };
}

// Each reader on the data the writers made from the line-table library's DWARF, the
// module laid out in memory as the loader would: every address must resolve as addr2line
// resolves it.
TEST(DebugDataOracleTest, EveryReaderAgreesWithAddr2line) {
  const std::string folder = QUILLORY_DEBUG_DATA_DIR;
  if (!std::filesystem::exists(folder + "/LineTableLibrary.lookups"))
    GTEST_SKIP() << "the Windows build has not made " << folder;
  std::vector<TExpectedLookup> lookups = ReadLookups(folder + "/LineTableLibrary.lookups");
  // More than 200 lookups are required, so an empty or truncated lookups file cannot pass by
  // comparing nothing.
  ASSERT_GT(lookups.size(), 200u);
  // The first three rows share one DLL and differ only in the reader; the last two use DLLs of
  // their own.
  struct {
    const char* Kind;
    const char* Module;
    TMakeSource MakeSource;
  } kinds[] = {
      {"map file", "LineTableLibrary.dll", Make<TVXDebugInfoMap>()},
      {"JDBG file", "LineTableLibrary.dll", Make<TVXDebugInfoJedy>()},
      {"TDS file", "LineTableLibrary.dll", Make<TVXDebugInfoTD32>()},
      {"JCLDEBUG section", "LineTableLibraryJdbg.dll", Make<TVXDebugInfoJedy>()},
      {"TD32 debug directory", "LineTableLibraryTd32.dll", Make<TVXDebugInfoTD32>()},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.Kind);
    const std::string path = folder + "/" + kind.Module;
    std::vector<uint8_t> file = ReadFileBytes(path);
    // The image is placed at the base read from the file itself, so the module's handle and its
    // image base are equal and no relocation offset enters the comparison.
    uint32_t base = ImageBaseOf(file);
    auto source = kind.MakeSource(std::make_unique<TBufferModuleImage>(base, LayOutPeFile(file), path));
    ASSERT_TRUE(source->HasData());
    std::vector<std::string> disagreements = CompareLookups(*source, lookups, base, base);
    // The streamed message is only evaluated when the expectation fails, so front() is reached
    // only on a non-empty list.
    EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " of " << lookups.size() << " disagree, first: "
                                       << disagreements.front();
  }
}
}  // namespace
