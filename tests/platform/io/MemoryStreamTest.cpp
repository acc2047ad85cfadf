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
