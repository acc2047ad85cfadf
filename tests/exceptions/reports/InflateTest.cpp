#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "CodecVectors.h"
#include "reports/Inflate.h"

// Every allocation of this program goes through here, zlib's working memory included, so
// a test can tell whether a call left anything allocated.
namespace {
std::atomic<long> liveAllocations{0};
}

void* operator new(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  ++liveAllocations;
  return block;
}

void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  --liveAllocations;
  std::free(block);
}

void operator delete(void* block, size_t) noexcept { operator delete(block); }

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
