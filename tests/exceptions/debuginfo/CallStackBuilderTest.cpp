#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "debuginfo/CallStackBuilder.h"
#include "debuginfo/ModuleRegistry.h"

// The call-stack builder on a code page of its own: every call form it recognises, the
// targets of direct calls, the scan window and the blanking of repeated entries.

namespace {

class CallStackBuilder : public testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    ASSERT_NE(page_, nullptr);
  }
  void TearDown() override { VirtualFree(page_, 0, MEM_RELEASE); }

  uint32_t At(uint32_t offset) const { return reinterpret_cast<uint32_t>(page_) + offset; }
  // Writes the seven bytes that end at the return address page + end.
  uint32_t Put(uint32_t end, std::vector<uint8_t> bytes) {
    std::memcpy(page_ + end - bytes.size(), bytes.data(), bytes.size());
    return At(end);
  }
  void PutWord(uint32_t offset, uint32_t value) { std::memcpy(page_ + offset, &value, 4); }

  std::vector<uint32_t> Addresses(const std::vector<uint32_t>& stack, TCallStackSettings settings = {}) {
    TVeltrixStackList list;
    BuildCallStack(list, 0, reinterpret_cast<uint32_t>(stack.data()),
                   reinterpret_cast<uint32_t>(stack.data() + stack.size() - 1), settings);
    std::vector<uint32_t> addresses;
    for (int i = 0; i < list.Count(); ++i) addresses.push_back(list.Items(i)->Address);
    return addresses;
  }

  static std::vector<uint8_t> Le(uint32_t value) {
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  }

  uint8_t* page_ = nullptr;
};

TEST_F(CallStackBuilder, EveryCallFormGivesItsCallSite) {
  const uint32_t readableCell = At(0x800);
  const struct {
    std::vector<uint8_t> Bytes;
    int Length;  // 0: no call
  } forms[] = {
      {{0xFF, 0xD2}, 2},                          // call edx
      {{0xE8, 0x11, 0x00, 0xFF, 0xD3}, 2},        // call ebx, after an E8 whose call would lead
                                                  // above the address space
      {{0xFF, 0x16}, 2},                          // call [esi]
      {{0xFF, 0x14}, 0},                          // call [reg+reg] is not a form of its own
      {{0xFF, 0x55, 0x08}, 3},                    // call [ebp+8]
      {{0xFF, 0x54}, 0},
      {{0xFF, 0x96, 0x10, 0, 0, 0}, 6},           // call [esi+0x10]
      {{0xFF, 0x14, 0x24}, 3},                    // call [esp]
      {{0xFF, 0x54, 0x24, 0x08}, 4},              // call [esp+8]
      {{0xFF, 0x94, 0x24, 0x00, 0x01, 0, 0}, 7},  // call [esp+0x100]
      {{0xFF, 0x15, 0, 0, 0, 0}, 0},              // call [cell] with an unreadable cell
      {{0x90, 0x90}, 0},
  };
  uint32_t end = 0x20;
  for (const auto& form : forms) {
    const uint32_t returnAddress = Put(end, form.Bytes);
    const std::vector<uint32_t> found = Addresses({returnAddress});
    if (form.Length == 0) {
      EXPECT_TRUE(found.empty()) << "form at " << end;
    } else {
      EXPECT_EQ(found, std::vector<uint32_t>{returnAddress - form.Length}) << "form at " << end;
    }
    end += 0x20;
  }
  std::vector<uint8_t> cellCall{0xFF, 0x15};
  for (uint8_t b : Le(readableCell)) cellCall.push_back(b);
  const uint32_t returnAddress = Put(end, cellCall);
  EXPECT_EQ(Addresses({returnAddress}), std::vector<uint32_t>{returnAddress - 6}) << "call [cell]";
}

TEST_F(CallStackBuilder, DirectCallsAndTheirTargets) {
  auto callTo = [&](uint32_t end, uint32_t target) {
    std::vector<uint8_t> bytes{0xE8};
    for (uint8_t b : Le(target - At(end))) bytes.push_back(b);
    return Put(end, bytes);
  };
  // A jump through a memory cell: the destination comes first, then the call site.
  const uint32_t destination = At(0x300);
  page_[0x300] = 0x55;
  PutWord(0x400, destination);
  page_[0x200] = 0xFF;
  page_[0x201] = 0x25;
  PutWord(0x202, At(0x400));
  const uint32_t viaThunk = callTo(0x20, At(0x200));
  EXPECT_EQ(Addresses({viaThunk}), (std::vector<uint32_t>{destination, viaThunk - 5}));
  // A target that begins with another call: the call site alone.
  page_[0x500] = 0xE8;
  const uint32_t toCall = callTo(0x40, At(0x500));
  EXPECT_EQ(Addresses({toCall}), std::vector<uint32_t>{toCall - 5});
  // An ordinary target: recorded before the site; not when the flag is off.
  page_[0x600] = 0x55;
  const uint32_t plain = callTo(0x60, At(0x600));
  EXPECT_EQ(Addresses({plain}), (std::vector<uint32_t>{At(0x600), plain - 5}));
  TCallStackSettings siteOnly;
  siteOnly.FollowCallTargets = false;
  EXPECT_EQ(Addresses({plain}, siteOnly), std::vector<uint32_t>{plain - 5});
  // A target in unreadable memory: no entry at all.
  const uint32_t nowhere = callTo(0x80, 0x10);
  EXPECT_TRUE(Addresses({nowhere}).empty());
}

TEST_F(CallStackBuilder, TheScanWindowAndTheFirstAddress) {
  const uint32_t returnAddress = Put(0x20, {0xFF, 0xD0});
  std::vector<uint32_t> stack(30000, 0);
  stack[102400 / 4] = returnAddress;      // the last word of the window
  stack[102400 / 4 + 1] = returnAddress;  // beyond it
  TVeltrixStackList list;
  const auto start = reinterpret_cast<uint32_t>(stack.data());
  BuildCallStack(list, 0x10, start, start + 4 * (stack.size() - 1), TCallStackSettings{});
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0)->Address, 0x10u);
  EXPECT_TRUE(list.Items(0)->ErrorLineFlag) << "the first address is kept even in no module (kind 0)";
  EXPECT_EQ(list.Items(0)->EntryKind, TStackEntryKind::Nothing);
  EXPECT_EQ(list.Items(1)->Address, returnAddress - 2);
  TVeltrixStackList reversed;
  BuildCallStack(reversed, 0, start + 8, start, TCallStackSettings{});
  EXPECT_EQ(reversed.Count(), 0) << "an end below the start scans nothing";
}

TEST_F(CallStackBuilder, SkipAndMaximumCounts) {
  std::vector<uint32_t> stack;
  for (uint32_t end = 0x20; end <= 0xA0; end += 0x20) stack.push_back(Put(end, {0xFF, 0xD0}));
  TCallStackSettings window;
  window.SkipCount = 1;
  window.MaximumCount = 2;
  EXPECT_EQ(Addresses(stack, window), (std::vector<uint32_t>{stack[1] - 2, stack[2] - 2}));
}

TEST_F(CallStackBuilder, BareEntriesOwnTheirModuleRecord) {
  const auto inProgram = reinterpret_cast<uint32_t>(&BuildCallStack);
  TCallStackSettings bare;
  bare.LookUp = false;
  bare.ThreadID = 77;
  TVeltrixStackList list;
  BuildCallStack(list, inProgram, 0, 0, bare);
  ASSERT_EQ(list.Count(), 1);
  const TVeltrixStackEntry& entry = *list.Items(0);
  EXPECT_EQ(entry.EntryKind, TStackEntryKind::ModuleOnly);
  EXPECT_EQ(entry.ThreadID, 77u);
  ASSERT_NE(entry.ModuleInfo, nullptr);
  EXPECT_EQ(entry.ModuleInfo, list.BareModules.Items(0)) << "the list owns the record";
  EXPECT_EQ(entry.ModuleInfo->Handle, reinterpret_cast<uint32_t>(GetModuleHandleA(nullptr)));
  EXPECT_NE(entry.ModuleInfo->FileName.find(".exe"), std::string::npos);
}

TEST(FilterCallStack, RepeatedAddressesOfAModuleAreBlanked) {
  TVeltrixModuleInfo first, second;
  first.Handle = 0x400000;
  second.Handle = 0x10000000;
  using K = TStackEntryKind;
  const struct {
    K Kind;
    TVeltrixModuleInfo* Module;
    uint32_t Address;
    K Expected;
  } entries[] = {
      {K::LineKnown, &first, 0x401000, K::Nothing},     // again at the next located entry of its module
      {K::ModuleOnly, &first, 0x401000, K::ModuleOnly},  // not located: neither counts nor is blanked
      {K::LineKnown, &second, 0x10001000, K::LineKnown},
      {K::LineKnown, &first, 0x401000, K::Nothing},     // again at the located entry after next
      {K::UnitKnown, &first, 0x402000, K::UnitKnown},
      {K::ProcedureOnly, &first, 0x401000, K::ProcedureOnly},
      {K::LineKnown, &first, 0x403000, K::Nothing},     // again at the located entry after next
      {K::LineKnown, &first, 0x404000, K::LineKnown},
      {K::LineKnown, &first, 0x403000, K::LineKnown},
  };
  TVeltrixStackList list;
  for (const auto& e : entries) {
    auto entry = std::make_unique<TVeltrixStackEntry>();
    entry->EntryKind = e.Kind;
    entry->ModuleInfo = e.Module;
    entry->Address = e.Address;
    list.Add(std::move(entry));
  }
  FilterCallStack(list, 0, true);
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Items(i)->EntryKind, entries[i].Expected) << "entry " << i;
}

}  // namespace
