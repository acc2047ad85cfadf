#include <gtest/gtest.h>

#include <atomic>

#include "CodecVectors.h"
#include "codecs/Inflate.h"
#include "rt/MemoryManager.h"

// Every allocation of this program goes through the run-time's memory manager, zlib's
// working memory included; a counting manager installed at start lets a test tell whether
// a call left anything allocated.
namespace {
std::atomic<long> liveAllocations{0};
TMemoryManager previousManager;

void* CountingGetMem(size_t size) {
  void* block = previousManager.GetMem(size);
  if (block) ++liveAllocations;
  return block;
}
void CountingFreeMem(void* block) {
  if (block) --liveAllocations;
  previousManager.FreeMem(block);
}
void* CountingReallocMem(void* block, size_t size) { return previousManager.ReallocMem(block, size); }

const bool countingInstalled = [] {
  previousManager = GetMemoryManager();
  SetMemoryManager({CountingGetMem, CountingFreeMem, CountingReallocMem});
  return true;
}();
}  // namespace

TEST(DecompressBuf, InflatesStreamsMadeByPythonsZlib) {
  for (const TCodecCase& item : LoadCodecCases("inflate")) {
    const std::string stream = FromHex(item.First);
    const std::vector<uint8_t> data = DecompressBuf(stream.data(), stream.size());
    EXPECT_EQ(item.Second, ToHex(data.data(), data.size())) << stream.size() << "-byte stream";
    EXPECT_EQ(data.size(), data.capacity());
  }
}

// Truncated, damaged and dictionary streams fail with zlib's own text for the error and
// leave nothing allocated.
TEST(DecompressBuf, FailuresRaiseZlibsTextAndFreeEverything) {
  std::vector<TCodecCase> cases = LoadCodecCases("inflate-error");
  cases.push_back({"", "stream error"});  // no input at all
  std::string message;
  message.reserve(64);
  for (const TCodecCase& item : cases) {
    const std::string stream = FromHex(item.First);
    message.clear();
    const long allocatedBefore = liveAllocations;
    try {
      DecompressBuf(stream.data(), stream.size());
    } catch (const EZLibError& error) {
      message.assign(error.Message());
    }
    EXPECT_EQ(allocatedBefore, liveAllocations) << item.Second;
    EXPECT_EQ(item.Second, message) << stream.size() << "-byte stream";
  }
}
