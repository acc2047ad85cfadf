/*
 * Exercises the memory stream: writes that overwrite or grow the block, reads that stop at its
 * end, and copying from another stream. It also covers a view over memory the stream does not own,
 * and whether copies keep separate blocks. The growth test replaces the memory manager's free and
 * realloc hooks with counting ones. It restores the previous manager only after the stream's scope
 * has closed, so the stream's final free is still counted.
 */
#include <gtest/gtest.h>

#include <string>

#include "io/MemoryStream.h"
#include "rt/MemoryManager.h"
#include "rt/StandardErrors.h"

TEST(MemoryStream, WritesGrowAndReadsStopAtTheEnd) {
  TMemoryStream stream;
  stream.WriteText("hello");
  // Writing from position 3 replaces "lo" with "p!" and ends at 5, so the size stays 5 rather than
  // growing.
  stream.SetPosition(3);
  stream.WriteText("p!");
  EXPECT_EQ(5, stream.Size());
  stream.SetPosition(0);
  char buffer[8] = {};
  EXPECT_EQ(5, stream.Read(buffer, 8));
  EXPECT_STREQ("help!", buffer);
  // The position is now 5, the end, so Read returns 0 bytes instead of raising.
  EXPECT_EQ(0, stream.Read(buffer, 1));
  stream.SetPosition(2);
  // Unlike Read, ReadBuffer needs the full count: only 3 bytes remain after position 2, so asking
  // for 4 raises EReadError.
  EXPECT_THROW(stream.ReadBuffer(buffer, 4), EReadError);
}

TEST(MemoryStream, CopyFromTakesTheWholeSourceWhenCountIsZero) {
  TMemoryStream source({1, 2, 3, 4});
  source.SetPosition(3);
  TMemoryStream target;
  // A count of 0 copies the whole source from its start, whatever the source's position of 3, and
  // returns the 4 bytes copied.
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
  // The view's block is borrowed, so a write raises EWriteError and the bytes in image stay as
  // they were.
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
  // Distinct Memory pointers show that the copy constructor gave the copy its own block.
  EXPECT_NE(original.Memory(), copy.Memory());
  original = copy;
  // After the assignment, original holds its own six bytes, so shrinking it to 2 leaves copy at 6.
  original.SetSize(2);
  EXPECT_EQ(6, copy.Size());
  EXPECT_EQ('a', original.Memory()[0]);
}

namespace {

int reallocations = 0, watchedFrees = 0;
void* watched = nullptr;

// Counts each reallocation before handing it to the default manager, so the test can see how many
// steps the growth took.
void* CountedRealloc(void* block, size_t size) {
  ++reallocations;
  return DefaultMemoryManager().ReallocMem(block, size);
}
void CountedFree(void* block) {
  // Only a free of the block recorded in watched is counted, so frees of other blocks do not
  // disturb the check.
  if (block && block == watched) ++watchedFrees;
  DefaultMemoryManager().FreeMem(block);
}

}  // namespace

TEST(MemoryStream, TheBlockGrowsThroughTheMemoryManagerInFewSteps) {
  const TMemoryManager previous = GetMemoryManager();
  SetMemoryManager({DefaultMemoryManager().GetMem, CountedFree, CountedRealloc});
  reallocations = watchedFrees = 0;
  {
    const std::string chunk(4096, 'g');
    TMemoryStream stream;
    for (int i = 0; i < 256; ++i) stream.WriteText(chunk);
    EXPECT_EQ(stream.Size(), 1 << 20);
    EXPECT_EQ(stream.Memory()[(1 << 20) - 1], 'g');
    // 256 writes of 4096 bytes make 1 MiB, and at most 13 reallocations means the block must grow
    // by more than each write needs.
    EXPECT_LE(reallocations, 13) << "a megabyte written 4 kB at a time";
    // The block is recorded while the stream is alive, and its free happens at the closing brace,
    // through CountedFree.
    watched = stream.Memory();
  }
  SetMemoryManager(previous);
  EXPECT_EQ(watchedFrees, 1) << "the stream's block goes back to the manager";
}

// The position may lie anywhere; the block never wraps around the 32-bit address space.
TEST(MemoryStream, AWriteBeyondTheAddressSpaceIsRefusedAndChangesNothing) {
  // With 64-bit pointers these positions could actually be allocated, so the test only runs with
  // 4-byte pointers.
  if (sizeof(void*) > 4) GTEST_SKIP() << "a 64-bit address space would take the block";
  TMemoryStream stream;
  stream.WriteText("kept");
  for (const int64_t far : {(int64_t{1} << 32) + 2, int64_t{1} << 40, INT64_MAX}) {
    stream.SetPosition(far);
    EXPECT_THROW(stream.WriteText("x"), EOutOfMemory) << far;
    EXPECT_EQ(stream.Size(), 4);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), 4), "kept");
}
