/*
 * Tests TFileStream on files in a folder of its own for each test: creating, writing, cutting and
 * reopening a file, refusing writes to a stream opened for reading, and the exception class and
 * message of failed opens. On Windows it also tests how two streams on one file share it. The
 * fixture makes the folder in SetUp and removes it, with everything in it, in TearDown.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "io/FileStream.h"
#include "rt/StandardErrors.h"
#include "support/TempPath.h"

namespace fs = std::filesystem;

namespace {

class FileStreamTest : public testing::Test {
 protected:
  void SetUp() override {
    // Naming the folder after the test keeps tests apart, and removing it first clears whatever an
    // earlier run left there.
    folder_ = UniqueTempPath(std::string("filestream-") + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::remove_all(folder_);
  }
  std::string PathOf(const char* name) const { return (folder_ / name).string(); }
  static std::string ContentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path folder_;
};

TEST_F(FileStreamTest, CreateWriteReopenAndResize) {
  const std::string path = PathOf("data.bin");
  {
    TFileStream stream(path, fmCreate);
    stream.WriteText("hello, world");
    EXPECT_EQ(12, stream.Size());
    stream.SetPosition(5);
    // With the position at 5, cutting the size to 5 keeps "hello" and leaves the position at the
    // end, so the next write gives "hello!".
    stream.SetSize(5);  // cut at the position, as a log rewrite does
    EXPECT_EQ(5, stream.Position());
    stream.WriteText("!");
  }
  EXPECT_EQ("hello!", ContentsOf(path));

  {
    TFileStream stream(path, fmOpenReadWrite);
    // One byte back from the end is the '!', which '?' overwrites without changing the length of
    // 6.
    stream.Seek(-1, SeekOrigin::End);
    stream.WriteText("?");
    stream.SetPosition(0);
    char buffer[16] = {};
    // Read returns the 6 bytes there are, and the zeroed buffer ends the text. At the end of the
    // file Read gives 0, while ReadBuffer, which needs every byte it is asked for, raises
    // EReadError.
    EXPECT_EQ(6, stream.Read(buffer, sizeof buffer));
    EXPECT_STREQ("hello?", buffer);
    EXPECT_EQ(0, stream.Read(buffer, 1));
    EXPECT_THROW(stream.ReadBuffer(buffer, 1), EReadError);
  }

  // fmCreate on an existing file empties it, whatever share flag comes with it.
  TFileStream replaced(path, fmCreate | fmShareDenyWrite);
  EXPECT_EQ(0, replaced.Size());
}

TEST_F(FileStreamTest, WritingAStreamOpenedForReadingFails) {
  const std::string path = PathOf("read-only-open.txt");
  // The temporary stream is destroyed at the end of this statement, which closes the file before
  // it is opened for reading.
  TFileStream(path, fmCreate).WriteText("abc");
  {
    TFileStream stream(path, fmOpenRead);
    EXPECT_THROW(stream.WriteText("x"), EWriteError);
  }
  EXPECT_EQ("abc", ContentsOf(path));
}

TEST_F(FileStreamTest, OpenAndCreateFailuresNameTheFileAndTheReason) {
  struct Case {
    std::string path;
    uint16_t mode;
    bool expectCreateError;
  };
  // A folder stands in for a file that cannot be written: the tests run as root, for
  // whom neither Linux nor Wine enforces read-only permissions.
  const Case cases[] = {
      {PathOf("missing.txt"), fmOpenRead, false},
      {PathOf("no-such-folder/new.txt"), fmCreate, true},
      {PathOf("no-such-folder/old.txt"), fmOpenReadWrite, false},
      {folder_.string(), fmOpenReadWrite, false},
      {folder_.string(), fmCreate, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // For the first case, the message must begin with Cannot open file, then the path in quotes, a
    // full stop and a blank, and then go on with a reason of more than three characters.
    const std::string prefix = std::string(c.expectCreateError ? "Cannot create file" : "Cannot open file") + " \"" + c.path + "\". ";
    try {
      TFileStream stream(c.path, c.mode);
      ADD_FAILURE() << "opened";
    } catch (const EStreamError& e) {
      EXPECT_EQ(c.expectCreateError, e.InheritsFrom("EFCreateError")) << e.ClassName();
      EXPECT_EQ(!c.expectCreateError, e.InheritsFrom("EFOpenError")) << e.ClassName();
      EXPECT_EQ(prefix, e.Message().substr(0, prefix.size()));
      EXPECT_GT(e.Message().size(), prefix.size() + 3) << "no reason given: " << e.Message();
    }
  }
}

#ifdef _WIN32
TEST_F(FileStreamTest, ShareModesDecideWhoElseMayOpenTheFile) {
  const std::string path = PathOf("shared.log");
  TFileStream(path, fmCreate).WriteText("log");

  struct Case {
    uint16_t first, second;
    bool secondOpens;
  };
  const Case cases[] = {
      {fmOpenReadWrite | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, true},
      {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
      {fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyNone, false},
      {fmOpenReadWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false},
      {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
      {fmOpenRead | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
    // The first stream stays open while the second is tried, and it closes at the end of each
    // case.
    TFileStream first(path, c.first);
    if (c.secondOpens)
      EXPECT_NO_THROW(TFileStream(path, c.second));
    else
      EXPECT_THROW(TFileStream(path, c.second), EFOpenError);
  }
}
#endif

}  // namespace
