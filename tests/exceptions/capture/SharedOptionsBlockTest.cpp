/*
 * Tests the shared memory block through which the running module publishes its options. The reader
 * side opens the block by name with plain OpenFileMappingA, as another module of the process
 * would. It reads a 4-byte total size, then a version byte, then the saved options stream.
 * OpenModuleOptionsBlock publishes the block, setting a value on an options object republishes it,
 * and the fixture's TearDown closes it. OpenSharedBlock is the library's own reader for the same
 * name.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "capture/SharedOptionsBlock.h"
#include "capture/VeltrixModuleOptionsEx.h"
#include "io/MemoryStream.h"

// The running module's options published for the other modules of the process. The
// reader's side is the plain system interface: the block as another module finds it.

namespace {

// The name is the process id and the main module's handle, each as 8 hex digits, followed by the
// "MODULE" suffix that is also passed to OpenSharedBlock. For example, process 0x1A2B with handle
// 0x400000 gives "00001A2B00400000MODULE": 22 characters, which fit the 32-byte buffer with the
// terminator.
std::string ModuleBlockName() {
  char name[32];
  std::snprintf(name, sizeof name, "%08lX%08lXMODULE", GetCurrentProcessId(),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr))));
  return name;
}

// Another module's view of the block.
class TReaderView {
 public:
  // If no block exists under the name, the mapping stays null and so does the view, so Exists
  // reports false. Size 0 maps the whole block.
  TReaderView() {
    mapping_ = OpenFileMappingA(FILE_MAP_READ, FALSE, ModuleBlockName().c_str());
    if (mapping_) view_ = static_cast<const uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0));
  }
  ~TReaderView() {
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
  }
  bool Exists() const { return view_ != nullptr; }
  // The first 4 bytes hold the block's total size, counting those 4 bytes themselves. A block
  // carrying only its version byte therefore reports 5. Call this only when Exists is true.
  uint32_t TotalSize() const {
    uint32_t size;
    std::memcpy(&size, view_, sizeof size);
    return size;
  }
  // Skips the size field and returns the TotalSize minus 4 bytes that follow it: the version byte
  // and any stream.
  std::string Data() const { return std::string(reinterpret_cast<const char*>(view_) + 4, TotalSize() - 4); }

 private:
  HANDLE mapping_ = nullptr;
  const uint8_t* view_ = nullptr;
};

// These are the bytes a block should carry after its version byte.
std::string StreamOf(const TVeltrixModuleOptions& options) {
  TMemoryStream stream;
  options.SaveToStream(stream);
  return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

class SharedOptionsBlock : public testing::Test {
 protected:
  // Closing after every test means no block from one test is found by the next; the first test
  // relies on starting without one.
  void TearDown() override { CloseModuleOptionsBlock(); }
};

TEST_F(SharedOptionsBlock, NothingIsFoundBeforeTheModuleOpensItsBlock) {
  EXPECT_FALSE(TReaderView().Exists());
  TSharedBlock block = OpenSharedBlock(GetModuleHandleA(nullptr), "MODULE", 0);
  EXPECT_EQ(block.Mapping, nullptr);
  EXPECT_EQ(block.Data, nullptr);
}

// After start-up the block holds version byte 0 and no stream, so its total size is 4 + 1 = 5.
// OpenSharedBlock's DataSize counts only what follows the size field, so it reports 1.
TEST_F(SharedOptionsBlock, StartUpPublishesOneEmptyVersionByte) {
  OpenModuleOptionsBlock();
  TReaderView reader;
  ASSERT_TRUE(reader.Exists());
  EXPECT_EQ(reader.TotalSize(), 5u);
  EXPECT_EQ(reader.Data(), std::string(1, '\0'));
  TSharedBlock reopened = OpenSharedBlock(GetModuleHandleA(nullptr), "MODULE", 0);
  EXPECT_EQ(reopened.DataSize, 1u);
  CloseSharedBlock(reopened);
  EXPECT_EQ(reopened.Mapping, nullptr);
}

// Once options are set, the version byte is 1 and the stream follows it. The total size is the
// stream size + 1 version byte + 4 size bytes.
TEST_F(SharedOptionsBlock, EveryChangeIsRepublishedWithTheSizeOfItsStream) {
  OpenModuleOptionsBlock();
  auto options = TVeltrixModuleOptions::Create<TVeltrixModuleOptionsEx>("", true);
  options->SetSMTPHost("mail.example.org");
  TReaderView reader;
  ASSERT_TRUE(reader.Exists());
  EXPECT_EQ(reader.Data(), '\1' + StreamOf(*options));
  EXPECT_EQ(reader.TotalSize(), StreamOf(*options).size() + 5);

  // What a library reads back is the publisher's options.
  const std::string data = reader.Data();
  // Drops the version byte; what remains is exactly what SaveToStream wrote.
  TMemoryStream stream(std::vector<uint8_t>(data.begin() + 1, data.end()));
  auto copy = TVeltrixModuleOptions::Create("", false);
  copy->LoadFromStream(stream);
  EXPECT_EQ(copy->SMTPHost(), "mail.example.org");
}

// While a view keeps the old block alive, a 5000-character stream does not fit. The block then
// keeps the old content and the old size, published.size() + 4.
TEST_F(SharedOptionsBlock, ALargerStreamNeverOverrunsABlockAnotherModuleKeepsOpen) {
  auto options = TVeltrixModuleOptions::Create<TVeltrixModuleOptionsEx>("", true);
  options->SetSMTPHost("a");
  const std::string published = '\1' + StreamOf(*options);
  {
    TReaderView holder;  // keeps the published block alive under its name
    options->SetSMTPHost(std::string(5000, 'x'));
    TReaderView reader;
    ASSERT_TRUE(reader.Exists());
    EXPECT_EQ(reader.TotalSize(), published.size() + 4);
    EXPECT_EQ(reader.Data(), published) << "the block keeps what fitted";
  }
  // Once nobody holds the old block, the next change gets a block of its own size.
  options->SetSMTPHost(std::string(5000, 'y'));
  // The 'x' change could not be stored earlier. This view sees the 'y' stream, published once both
  // earlier views were closed.
  TReaderView reader;
  EXPECT_EQ(reader.Data(), '\1' + StreamOf(*options));
}

}  // namespace
