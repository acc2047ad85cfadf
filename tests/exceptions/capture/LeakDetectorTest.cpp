/*
 * Tests the leak detector's tracking manager. SetUp installs kCountingHeap, which wraps the
 * default manager and counts frees and reallocations, so tracking sits on top of it, and TearDown
 * puts the previous manager back. Start calls StartLeakDetection and then SetLeakCallbacks with
 * callbacks that push each finding into the globals here, keeping only the first call of each
 * stack. FinishLeakDetection delivers the findings, and the tests place every leak by checking
 * that this first call lies within 32 bytes of a noinline allocating function.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "capture/LeakDetector.h"
#include "rt/MemoryManager.h"

// The tracking memory manager between the program and a counting manager that stands for
// the heap, and what it reports at the end.

namespace {

// Size is the group's total in bytes and Count its number of blocks; FirstCall is entry 0 of the
// allocation stack.
struct TLeak {
  std::string Type;
  uint32_t Size, Count;
  uint32_t FirstCall;
};

std::vector<TLeak> leaks;
std::vector<uint32_t> overruns, doubleFrees;
int resets = 0, shows = 0;
int heapFrees = 0, heapReallocs = 0;
void* lastHeapFree = nullptr;
size_t lastReallocSize = 0;

void CountingFree(void* block) {
  ++heapFrees;
  lastHeapFree = block;
  DefaultMemoryManager().FreeMem(block);
}
void* CountingRealloc(void* block, size_t size) {
  ++heapReallocs;
  lastReallocSize = size;
  return DefaultMemoryManager().ReallocMem(block, size);
}
// GetMem is passed through unchanged; only freeing and reallocation are counted.
const TMemoryManager kCountingHeap{DefaultMemoryManager().GetMem, CountingFree, CountingRealloc};

TLeakCallbacks RecordingCallbacks() {
  TLeakCallbacks callbacks;
  callbacks.Reset = [] { ++resets; };
  // Only calls[0] is kept; it is the address that LeaksFrom matches against a site.
  callbacks.AddLeak = [](const std::string& type, uint32_t size, uint32_t count, const TLeakCallStack& calls) {
    leaks.push_back({type, size, count, calls[0]});
  };
  callbacks.ShowLeaks = [] { ++shows; };
  callbacks.Overrun = [](const TLeakCallStack& calls) { overruns.push_back(calls[0]); };
  callbacks.DoubleFree = [](const TLeakCallStack& calls) { doubleFrees.push_back(calls[0]); };
  return callbacks;
}

// Stores through a volatile pointer cannot be dropped, so each block stays allocated and never
// freed, which makes it a leak.
void* volatile sink;

// The code range of an allocating function: the leak's first call lies in it.
struct TSite {
  uintptr_t Start;
  // Unsigned wrap: a call below Start gives a huge value, so only Start to Start+31 is held.
  bool Holds(uint32_t call) const { return call - Start < 32; }
};

[[gnu::noinline]] void* AllocateHere(size_t size) {
  void* block = ::operator new(size);
  asm volatile("");
  return block;
}
const TSite kAllocateHere{reinterpret_cast<uintptr_t>(&AllocateHere)};

[[gnu::noinline]] void* AllocateThere(size_t size) {
  void* block = ::operator new(size);
  asm volatile("");
  return block;
}
const TSite kAllocateThere{reinterpret_cast<uintptr_t>(&AllocateThere)};

}  // namespace

// Class instances as the class library allocates them; the owner's constructor allocates
// a part of its own and a data block.
struct LeakProbePart {
  // Both probe classes allocate through AllocateInstance and the test expects them reported under
  // their class names, while the new[] buffer comes back as "Data".
  static void* operator new(size_t size) { return AllocateInstance(size); }
  virtual ~LeakProbePart() = default;
  int Value = 0;
};

struct LeakProbeOwner {
  static void* operator new(size_t size) { return AllocateInstance(size); }
  // The owner allocates a part and a 12-byte buffer; with GroupChildLeaks these are added to its
  // own entry, giving owner + part + 12.
  [[gnu::noinline]] LeakProbeOwner() : Part(new LeakProbePart), Buffer(new char[12]) {}
  virtual ~LeakProbeOwner() = default;
  LeakProbePart* Part;
  char* Buffer;
};

namespace {

[[gnu::noinline]] LeakProbeOwner* CreateOwner() {
  auto* owner = new LeakProbeOwner;
  asm volatile("");
  return owner;
}

[[gnu::noinline]] void LeakAnOwner() {
  // The volatile static keeps the pointer stored, but the owner is never deleted, so all three
  // blocks leak.
  static LeakProbeOwner* volatile leaked;
  leaked = CreateOwner();
  (void)leaked;
}

class LeakDetector : public testing::Test {
 protected:
  void SetUp() override {
    leaks.clear();
    overruns.clear();
    doubleFrees.clear();
    resets = shows = heapFrees = heapReallocs = 0;
    previous_ = GetMemoryManager();
    // The counting heap goes in before detection starts, so the tracking manager forwards to it.
    SetMemoryManager(kCountingHeap);
  }
  void TearDown() override { SetMemoryManager(previous_); }

  // By default only leaks are tracked; the overrun and child-grouping behaviours come from extra
  // flag bits.
  void Start(uint8_t flags = LeakDetection) {
    StartLeakDetection(flags);
    SetLeakCallbacks(RecordingCallbacks());
  }
  std::vector<TLeak> LeaksFrom(const TSite& site) const {
    std::vector<TLeak> found;
    for (const TLeak& leak : leaks)
      if (site.Holds(leak.FirstCall)) found.push_back(leak);
    return found;
  }

  TMemoryManager previous_{};
};

TEST_F(LeakDetector, GroupsLeaksByPlaceAndSizeAndReportsAtMostTheLimit) {
  Start();
  for (int i = 0; i < 2000; ++i) sink = AllocateHere(24);
  for (int i = 0; i < 3; ++i) sink = AllocateThere(24);  // beyond the limit: left out
  FinishLeakDetection();
  const std::vector<TLeak> here = LeaksFrom(kAllocateHere);
  ASSERT_EQ(here.size(), 1u);
  EXPECT_EQ(here[0].Type, "Data");
  // 2000 blocks were leaked here, yet the report holds 1025 of them, so Size is 1025 × 24 = 24600;
  // the three later AllocateThere blocks fall beyond the limit and get no entry.
  EXPECT_EQ(here[0].Count, 1025u);
  EXPECT_EQ(here[0].Size, 1025u * 24);
  EXPECT_TRUE(LeaksFrom(kAllocateThere).empty());
  // Reset and ShowLeaks run once for a finish that found leaks; a run without leaks calls neither.
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(shows, 1);
}

TEST_F(LeakDetector, TellsPlacesAndSizesApartAndFreedBlocksAreNoLeaks) {
  Start();
  sink = AllocateHere(10);
  sink = AllocateHere(10);
  sink = AllocateHere(30);
  sink = AllocateThere(10);
  ::operator delete(AllocateThere(10));
  void* grown = AllocateThere(5);
  std::memcpy(grown, "abcd", 5);
  // Once reallocated, the block no longer counts as an AllocateThere leak: only the 10-byte block
  // leaked at that site remains.
  grown = GetMemoryManager().ReallocMem(grown, 5000);
  EXPECT_STREQ(static_cast<char*>(grown), "abcd");
  FinishLeakDetection();
  const std::vector<TLeak> here = LeaksFrom(kAllocateHere);
  ASSERT_EQ(here.size(), 2u);
  // The two 10-byte blocks from one site form one group of Size 20 and Count 2; the 30-byte block
  // gets its own group, listed second.
  EXPECT_EQ(here[0].Size, 20u);
  EXPECT_EQ(here[0].Count, 2u);
  EXPECT_EQ(here[1].Size, 30u);
  const std::vector<TLeak> there = LeaksFrom(kAllocateThere);
  ASSERT_EQ(there.size(), 1u) << "the freed block is gone; the reallocated one is data of the reallocation";
  EXPECT_EQ(there[0].Size, 10u);
}

TEST_F(LeakDetector, ObjectsAreToldFromDataAndTheirPartsGroupedWhenAsked) {
  for (uint8_t flags : {uint8_t(LeakDetection), uint8_t(LeakDetection | GroupChildLeaks)}) {
    SCOPED_TRACE(flags);
    leaks.clear();
    Start(flags);
    LeakAnOwner();
    FinishLeakDetection();
    std::map<std::string, uint32_t> sizes;
    // Sizes are summed by type, so the check does not depend on how many entries each type has.
    for (const TLeak& leak : leaks) sizes[leak.Type] += leak.Size;
    const uint32_t owner = sizeof(LeakProbeOwner), part = sizeof(LeakProbePart);
    if (flags & GroupChildLeaks)
      EXPECT_EQ(sizes, (std::map<std::string, uint32_t>{{"LeakProbeOwner", owner + part + 12}}));
    else
      EXPECT_EQ(sizes, (std::map<std::string, uint32_t>{{"LeakProbeOwner", owner}, {"LeakProbePart", part}, {"Data", 12}}));
  }
}

TEST_F(LeakDetector, ARunWithoutLeaksReportsNothing) {
  Start();
  ::operator delete(AllocateHere(10));
  FinishLeakDetection();
  EXPECT_TRUE(leaks.empty());
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(shows, 0);
}

TEST_F(LeakDetector, OverrunsAndDoubleFreesAreReportedWithTheAllocatingStackWhenAsked) {
  for (uint8_t flags : {uint8_t(LeakDetection), uint8_t(LeakDetection | ReportOverruns)}) {
    SCOPED_TRACE(flags);
    overruns.clear();
    doubleFrees.clear();
    Start(flags);
    auto* overrun = static_cast<char*>(AllocateHere(10));
    // One byte past the 10 requested.
    overrun[10] = 1;
    ::operator delete(overrun);
    // volatile keeps both deletes of the same pointer.
    void* volatile twice = AllocateThere(16);
    ::operator delete(twice);
    // The counter is reset between the frees, so only the second free is measured.
    heapFrees = 0;
    ::operator delete(twice);
    EXPECT_EQ(heapFrees, 0) << "a block freed twice is not handed to the heap again";
    FinishLeakDetection();
    // Without ReportOverruns neither callback runs, though the second free is still held back from
    // the heap.
    if (!(flags & ReportOverruns)) {
      EXPECT_TRUE(overruns.empty());
      EXPECT_TRUE(doubleFrees.empty());
      continue;
    }
    ASSERT_EQ(overruns.size(), 1u);
    EXPECT_TRUE(kAllocateHere.Holds(overruns[0]));
    ASSERT_EQ(doubleFrees.size(), 1u);
    EXPECT_TRUE(kAllocateThere.Holds(doubleFrees[0]));
  }
}

TEST_F(LeakDetector, UntrackedBlocksPassThroughUnchanged) {
  // Allocated before detection starts, this block is untracked: its reallocation must reach the
  // heap once with exactly 4000 bytes, and its free must hand the heap the same pointer.
  void* before = GetMemoryManager().GetMem(8);
  std::memcpy(before, "1234567", 8);
  Start();
  heapReallocs = 0;
  void* moved = GetMemoryManager().ReallocMem(before, 4000);
  EXPECT_EQ(heapReallocs, 1);
  EXPECT_EQ(lastReallocSize, 4000u);
  EXPECT_STREQ(static_cast<char*>(moved), "1234567");
  GetMemoryManager().FreeMem(moved);
  EXPECT_EQ(lastHeapFree, moved);
  FinishLeakDetection();
}

// The recorded size sits 292 bytes before the data. Rewritten, it may point where memory
// is not readable, or at a copy of the trailer's marker inside the block itself.
TEST_F(LeakDetector, ABlockWhoseSizeWasOverwrittenIsAnOverrunNotACrash) {
  constexpr uint32_t kMarker = 0x000FAB10;
  for (const uint32_t wild : {0x7FFF0000u, 0xFFFFFFF0u, 32u}) {
    SCOPED_TRACE(wild);
    overruns.clear();
    Start(LeakDetection | ReportOverruns);
    auto* block = static_cast<uint8_t*>(AllocateHere(64));
    // With wild = 32, the rewritten size puts the trailer's place at block + 32, which is where
    // this copy of the marker was written.
    std::memcpy(block + 32, &kMarker, sizeof kMarker);
    std::memcpy(block - 292, &wild, sizeof wild);
    ::operator delete(block);
    FinishLeakDetection();
    // Each of the three wild sizes must give exactly one overrun, and none of them may crash the
    // free.
    EXPECT_EQ(overruns.size(), 1u);
  }
}

}  // namespace
