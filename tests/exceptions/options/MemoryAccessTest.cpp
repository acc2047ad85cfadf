/*
 * Tests the memory probes on a reserved two-page region. The first page is read-write and the
 * second gets the protection under test, or stays reserved only. Ranges can then be made to end
 * exactly at the boundary or to cross it. IsValidBlockAddr, ReadableToPageEnd and ResolveJumpThunk
 * are each checked on both sides of that boundary.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "options/MemoryAccess.h"

namespace {

// Two adjacent pages: the first read-write, the second as the case asks.
class TwoPages {
 public:
  explicit TwoPages(DWORD secondProtection, bool commitSecond = true) {
    page_ = PageSize();
    // Reserving both pages first and committing them one by one lets the second page differ. The
    // destructor's MEM_RELEASE with size 0 frees the whole reservation at once.
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE, PAGE_NOACCESS));
    VirtualAlloc(base_, page_, MEM_COMMIT, PAGE_READWRITE);
    if (commitSecond) VirtualAlloc(base_ + page_, page_, MEM_COMMIT, secondProtection);
  }
  ~TwoPages() { VirtualFree(base_, 0, MEM_RELEASE); }
  uint8_t* Boundary() const { return base_ + page_; }
  static size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
  }

 private:
  uint8_t* base_;
  size_t page_;
};

TEST(IsValidBlockAddr, RangesAcrossTwoPagesOfDifferentProtection) {
  const struct {
    DWORD second;
    bool commit;
    bool acrossValid;
  } cases[] = {
      {PAGE_READONLY, true, true},
      {PAGE_EXECUTE_READ, true, true},
      {PAGE_READWRITE, true, true},
      {PAGE_READWRITE | PAGE_GUARD, true, false},
      {PAGE_NOACCESS, true, false},
      {0, false, false},
  };
  for (const auto& c : cases) {
    TwoPages pages(c.second, c.commit);
    // Eight bytes before the boundary plus sixteen reaches eight bytes into the second page, so
    // the result follows that page. Guard, no-access and reserved-only pages all count as invalid.
    EXPECT_EQ(IsValidBlockAddr(pages.Boundary() - 8, 16), c.acrossValid) << std::hex << c.second;
    EXPECT_TRUE(IsValidBlockAddr(pages.Boundary() - 8, 8)) << "ends at the boundary";
    EXPECT_EQ(IsValidBlockAddr(pages.Boundary(), 1), c.acrossValid);
  }
  const size_t page = TwoPages::PageSize();
  TwoPages big(PAGE_READONLY);
  // Exactly two pages from the base are valid when both can be read, while one byte more lies
  // outside the reservation.
  EXPECT_TRUE(IsValidBlockAddr(big.Boundary() - page, 2 * page));
  EXPECT_FALSE(IsValidBlockAddr(big.Boundary() - page, 2 * page + 1));
  EXPECT_FALSE(IsValidBlockAddr(nullptr, 4));
}

// The end of the page where the bytes end, when all of them and the rest of that page are
// readable.
TEST(ReadableToPageEnd, EndsAtThePageOfTheLastByte) {
  for (DWORD second : {DWORD(PAGE_READONLY), DWORD(PAGE_NOACCESS)}) {
    SCOPED_TRACE(second);
    TwoPages pages(second);
    const size_t page = TwoPages::PageSize();
    const bool readable = second != PAGE_NOACCESS;
    EXPECT_EQ(ReadableToPageEnd(pages.Boundary() - page, 1), pages.Boundary());
    EXPECT_EQ(ReadableToPageEnd(pages.Boundary() - 16, 16), pages.Boundary());
    // Starting 15 bytes before the boundary, the sixteenth byte is the first of the second page.
    // The end therefore moves one page further, or the result is null when that page cannot be
    // read.
    EXPECT_EQ(ReadableToPageEnd(pages.Boundary() - 15, 16), readable ? pages.Boundary() + page : nullptr);
    EXPECT_EQ(ReadableToPageEnd(pages.Boundary(), 1), readable ? pages.Boundary() + page : nullptr);
  }
  EXPECT_EQ(ReadableToPageEnd(nullptr, 1), nullptr);
}

int ThunkTarget() { return 7; }

TEST(ResolveJumpThunk, FollowsAnIndirectJumpThroughReadableMemory) {
  TwoPages pages(PAGE_NOACCESS);
  uint8_t* slot = pages.Boundary() - 64;
  uint8_t* thunk = pages.Boundary() - 32;
  void* target = reinterpret_cast<void*>(&ThunkTarget);
  std::memcpy(slot, &target, sizeof target);
  // Writes FF 25 with a 32-bit absolute operand, the x86 indirect jump through memory, and pads it
  // with two 0x90 bytes to eight bytes.
  auto writeJump = [](uint8_t* at, const void* operand) {
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(operand));
    at[0] = 0xFF, at[1] = 0x25;
    std::memcpy(at + 2, &address, 4);
    at[6] = at[7] = 0x90;
  };

  writeJump(thunk, slot);
  // The slot holds ThunkTarget's address, so the thunk resolves to it.
  EXPECT_EQ(ResolveJumpThunk(thunk), target);

  writeJump(thunk, pages.Boundary() + 16);
  // The operand now points 16 bytes into the no-access page, so the thunk itself is returned
  // instead of being followed.
  EXPECT_EQ(ResolveJumpThunk(thunk), thunk) << "slot in a no-access page";

  const uint8_t ordinaryCode[8] = {0x55, 0x89, 0xE5, 0x83, 0xEC, 0x08, 0x90, 0x90};
  std::memcpy(thunk, ordinaryCode, 8);
  // A function prologue is not a jump, so the address comes back unchanged.
  EXPECT_EQ(ResolveJumpThunk(thunk), thunk);

  uint8_t* lastBytes = pages.Boundary() - 6;
  writeJump(lastBytes - 2, slot);
  std::memmove(lastBytes, lastBytes - 2, 6);
  // The jump now starts six bytes before the boundary, so only six of the eight bytes the probe
  // reads are readable and it is not followed.
  EXPECT_EQ(ResolveJumpThunk(lastBytes), lastBytes) << "fewer than 8 readable bytes";
}

}  // namespace
