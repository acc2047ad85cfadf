/*
 * Checks that the replaceable memory manager table routes every C++ allocation form (plain, array,
 * over-aligned and nothrow) through an installed replacement. It also checks that blocks allocated
 * before the swap are still freed by the manager that made them, and that impossible requests
 * raise std::bad_alloc or return null.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "rt/MemoryManager.h"

namespace {

// A replacement manager as a leak detector would write one: it allocates from the
// manager it replaced, remembers its own blocks (in a fixed table, so that remembering
// allocates nothing), and forwards frees and reallocations of blocks it does not know to
// the previous manager.
struct CountingManager {
  // The table in force before Install; every call is passed on to it, and Remove restores it.
  static inline TMemoryManager previous;
  // When all 4096 slots are taken, Remember keeps nothing, and that block's later free counts as
  // forwarded.
  static inline void* own[4096];
  static inline int allocations, forwardedFrees;

  // Clears the matching slot and reports whether the block was one of this manager's.
  static bool Forget(void* block) {
    for (void*& slot : own)
      if (slot == block) return slot = nullptr, true;
    return false;
  }
  static void Remember(void* block) {
    for (void*& slot : own)
      if (!slot) return void(slot = block);
  }
  static void* GetMem(size_t size) {
    void* block = previous.GetMem(size);
    ++allocations;
    Remember(block);
    return block;
  }
  static void FreeMem(void* block) {
    // A null block is neither forgotten nor counted but is still passed on.
    if (block && !Forget(block)) ++forwardedFrees;
    previous.FreeMem(block);
  }
  // Ownership follows the block to its possibly new address, so a later free is not counted as
  // forwarded.
  static void* ReallocMem(void* block, size_t size) {
    bool mine = Forget(block);
    void* moved = previous.ReallocMem(block, size);
    if (mine) Remember(moved);
    return moved;
  }
  static int OwnBlocks() {
    int count = 0;
    for (void* slot : own) count += slot != nullptr;
    return count;
  }

  static void Install() {
    previous = GetMemoryManager();
    SetMemoryManager({GetMem, FreeMem, ReallocMem});
  }
  static void Remove() { SetMemoryManager(previous); }
};

struct alignas(64) OverAligned {
  char data[100];
};

}  // namespace

TEST(MemoryManager, ReplacementSeesEveryFormOfNewAndOldBlocksGoToThePreviousManager) {
  auto* before = new std::string(100, 'b');
  int* beforeArray = new int[10];

  CountingManager::Install();
  auto* object = new std::string(100, 'x');
  int* array = new int[20];
  auto* aligned = new OverAligned;
  uintptr_t alignedAddress = reinterpret_cast<uintptr_t>(aligned);
  auto* nothrow = new (std::nothrow) double[4];
  std::vector<int> grown;
  for (int i = 0; i < 1000; ++i) grown.push_back(i);
  int allocationsSeen = CountingManager::allocations;

  // Only frees of the two blocks made before the swap are counted in this window.
  int forwardedBefore = CountingManager::forwardedFrees;
  delete before;
  delete[] beforeArray;
  int forwarded = CountingManager::forwardedFrees - forwardedBefore;
  delete object;
  delete[] array;
  delete aligned;
  delete[] nothrow;
  // Assigning empty and shrinking releases the vector's buffer while the replacement is still
  // installed.
  grown = {};
  grown.shrink_to_fit();
  CountingManager::Remove();

  // At least the string object and its buffer, the two arrays, the aligned object and one vector
  // buffer.
  EXPECT_GE(allocationsSeen, 6);
  EXPECT_EQ(0u, alignedAddress % alignof(OverAligned));
  // The string object, its buffer and the array.
  EXPECT_EQ(3, forwarded) << "blocks allocated before the swap were freed through the previous manager";
  EXPECT_EQ(0, CountingManager::OwnBlocks()) << "every block the replacement allocated was freed through it";
}

TEST(MemoryManager, DefaultTableIsInForceAndOutOfMemoryRaisesBadAlloc) {
  TMemoryManager current = GetMemoryManager();
  EXPECT_EQ(DefaultMemoryManager().GetMem, current.GetMem);
  // volatile keeps the compiler from treating the impossible size as a constant.
  volatile size_t huge = SIZE_MAX - 8;
  EXPECT_THROW((void)operator new(huge), std::bad_alloc);
  EXPECT_EQ(nullptr, operator new(huge, std::nothrow));
  EXPECT_THROW((void)operator new(huge, std::align_val_t{64}), std::bad_alloc);
}
