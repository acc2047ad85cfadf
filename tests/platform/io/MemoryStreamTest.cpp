#include <gtest/gtest.h>

#include "io/MemoryStream.h"
#include "rt/StandardErrors.h"

TEST(MemoryStream, WritesGrowAndReadsStopAtTheEnd) {
  TMemoryStream stream;
  stream.WriteText("hello");
  stream.SetPosition(3);
  stream.WriteText("p!");
  EXPECT_EQ(5, stream.Size());
  stream.SetPosition(0);
  char buffer[8] = {};
  EXPECT_EQ(5, stream.Read(buffer, 8));
  EXPECT_STREQ("help!", buffer);
  EXPECT_EQ(0, stream.Read(buffer, 1));
  stream.SetPosition(2);
  EXPECT_THROW(stream.ReadBuffer(buffer, 4), EReadError);
}

TEST(MemoryStream, CopyFromTakesTheWholeSourceWhenCountIsZero) {
  TMemoryStream source({1, 2, 3, 4});
  source.SetPosition(3);
  TMemoryStream target;
  EXPECT_EQ(4, target.CopyFrom(source, 0));
  EXPECT_EQ(source.Bytes(), target.Bytes());
}

namespace {

// A view over memory owned elsewhere, as streams over a loaded module are.
class TMemoryView : public TCustomMemoryStream {
 public:
  TMemoryView(const void* memory, int64_t size) { SetPointer(const_cast<void*>(memory), size); }
};

}  // namespace

TEST(MemoryStream, AViewReadsForeignMemoryAndRefusesWrites) {
  const char image[] = "MZ header";
  TMemoryView view(image, 9);
  view.SetPosition(3);
  char buffer[8] = {};
  EXPECT_EQ(6, view.Read(buffer, 8));
  EXPECT_STREQ("header", buffer);
  EXPECT_THROW(view.WriteText("x"), EWriteError);
  EXPECT_STREQ("MZ header", image);
}

TEST(MemoryStream, CopiesOwnTheirBytes) {
  TMemoryStream original;
  original.WriteText("abc");
  TMemoryStream copy = original;
  copy.WriteText("def");  // grows the copy's block, not the original's
  original.SetPosition(0);
  copy.SetPosition(0);
  char a[8] = {}, b[8] = {};
  original.Read(a, 8);
  copy.Read(b, 8);
  EXPECT_STREQ("abc", a);
  EXPECT_STREQ("abcdef", b);
  EXPECT_NE(original.Memory(), copy.Memory());
  original = copy;
  original.SetSize(2);
  EXPECT_EQ(6, copy.Size());
  EXPECT_EQ('a', original.Memory()[0]);
}
