/*
 * Builds a call stack by treating each word of a thread's stack as a possible return address. A
 * word counts when the bytes before it decode as a call; the call site becomes an entry, and for
 * direct calls the called procedure can too. TStackBuild applies the settings' kind mask and its
 * skip and maximum counts as entries are made. FilterCallStack then drops or blanks entries once
 * the scan is over.
 */
#include "capture/EngineSystem.h"
#include "debuginfo/CallStackBuilder.h"

#include <cstring>

#include "debuginfo/AddressLocation.h"
#include "debuginfo/ModuleImage.h"
#include "debuginfo/ModuleRegistry.h"
#include "options/HostEnvironment.h"
#include "options/MemoryAccess.h"

namespace {

// At most 102400 bytes of stack, counted from stackStart, are scanned.
constexpr uint32_t kStackWindow = 102400;
// Readability is probed 400 bytes at a time, so one check covers 100 stack words.
constexpr int32_t kProbeStretch = 400;

bool Readable(uint32_t address, size_t size) { return IsValidBlockAddr(reinterpret_cast<const void*>(address), size); }

uint32_t WordAt(uint32_t address) {
  uint32_t value;
  std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
  return value;
}

bool InRange(uint8_t value, uint8_t low, uint8_t high) { return value >= low && value <= high; }

bool IsLocatedKind(const TVeltrixStackEntry& entry) {
  return entry.EntryKind == TStackEntryKind::ProcedureOnly || entry.EntryKind == TStackEntryKind::UnitKnown ||
         entry.EntryKind == TStackEntryKind::LineKnown;
}

// Where a 5-byte direct call that returns to the address goes.
uint32_t DirectCallTarget(uint32_t returnAddress) {
  int32_t displacement;
  // The displacement is the four bytes just before the return address and is relative to it;
  // memcpy reads it at any alignment.
  std::memcpy(&displacement, reinterpret_cast<const void*>(returnAddress - 4), sizeof displacement);
  return returnAddress + displacement;
}

uint32_t ModuleHandleOf(const TVeltrixStackEntry& entry) { return entry.ModuleInfo ? entry.ModuleInfo->Handle : 0; }

class TStackBuild {
 public:
  TStackBuild(TVeltrixStackList& list, const TCallStackSettings& settings) : list_(list), s_(settings) {}

  void AddStackEntry(uint32_t address, bool errorLine) {
    auto entry = std::make_unique<TVeltrixStackEntry>();
    if (s_.LookUp) {
      LookupAddressLocation(address, s_.ThreadID, *entry, s_.RunningThread, errorLine);
    } else {
      FillBareEntry(address, errorLine, *entry);
    }
    const auto kind = static_cast<uint8_t>(entry->EntryKind);
    // Only kinds 0-7 can pass, each through its own bit of the Kinds mask.
    if (kind > 7 || !(s_.Kinds & (1u << kind))) return;
    // SkipCount -1 keeps every entry. Otherwise the first SkipCount passing entries are dropped
    // and at most MaximumCount are kept: with 2 and 3, entries 0 and 1 are dropped, 2-4 are kept
    // and the rest dropped. passed_ counts the dropped entries too.
    if (s_.SkipCount == -1 || (passed_ >= s_.SkipCount && appended_ < s_.MaximumCount)) {
      list_.Add(std::move(entry));
      ++appended_;
    }
    ++passed_;
  }

  // A call whose target is a jump through a memory cell records the jump's destination
  // first, so that the called procedure precedes the call site.
  void ScanWord(uint32_t word) {
    // The longest call form is 7 bytes, so those 7 bytes before the word must be readable before
    // CallInstructionLength reads them.
    if (word < 7 || !Readable(word - 7, 7)) return;
    const int length = CallInstructionLength(word);
    if (length == 0) return;
    const uint32_t site = word - length;
    if (length == 5) {
      uint32_t target = DirectCallTarget(word);
      if (s_.FollowCallTargets) {
        const auto* code = reinterpret_cast<const uint8_t*>(target);
        if (Readable(target, 8) && code[0] == 0xFF && code[1] == 0x25 && Readable(WordAt(target + 2), 4))
          target = WordAt(WordAt(target + 2));
        if (Readable(target, 5) && *reinterpret_cast<const uint8_t*>(target) != 0xE8) AddStackEntry(target, false);
      }
    }
    AddStackEntry(site, false);
  }

 private:
  void FillBareEntry(uint32_t address, bool errorLine, TVeltrixStackEntry& entry) {
    entry = TVeltrixStackEntry();
    entry.EntryKind = TStackEntryKind::ModuleOnly;
    entry.RunningThreadFlag = s_.RunningThread;
    entry.ErrorLineFlag = errorLine;
    entry.ThreadID = s_.ThreadID;
    entry.Address = address;
    auto module = std::make_unique<TVeltrixModuleInfo>();
    HMODULE handle = ModuleOfAddress(address);
    module->Handle = reinterpret_cast<uint32_t>(handle);
    if (handle) module->FileName = ModuleFileName(handle);
    // The module record is handed to the list's BareModules, whose Add returns the pointer the
    // entry keeps.
    entry.ModuleInfo = list_.BareModules.Add(std::move(module));
  }

  TVeltrixStackList& list_;
  const TCallStackSettings& s_;
  int32_t passed_ = 0;
  int32_t appended_ = 0;
};

}  // namespace

int CallInstructionLength(uint32_t returnAddress) {
  // b points 7 bytes before the return address, so an n-byte call starts at b[7 - n]: the 5-byte
  // test looks at b[2] and the 7-byte one at b[0]. The tests run in this order and the first match
  // decides.
  const auto* b = reinterpret_cast<const uint8_t*>(returnAddress - 7);
  // An E8 among the bytes of another instruction is no call when it would lead nowhere;
  // the shorter forms are tried then (a call through a register whose code follows a
  // displacement holding E8, for one).
  if (b[2] == 0xE8 && Readable(DirectCallTarget(returnAddress), 1)) return 5;
  if (b[5] == 0xFF && InRange(b[6], 0xD0, 0xD7)) return 2;
  if (b[5] == 0xFF && (InRange(b[6], 0x10, 0x13) || InRange(b[6], 0x16, 0x17))) return 2;
  if (b[4] == 0xFF && (InRange(b[5], 0x50, 0x53) || InRange(b[5], 0x55, 0x57))) return 3;
  if (b[1] == 0xFF && (InRange(b[2], 0x90, 0x93) || InRange(b[2], 0x95, 0x97))) return 6;
  if (b[4] == 0xFF && b[5] == 0x14 && b[6] == 0x24) return 3;
  if (b[3] == 0xFF && b[4] == 0x54 && b[5] == 0x24) return 4;
  if (b[0] == 0xFF && b[1] == 0x94 && b[2] == 0x24) return 7;
  if (b[1] == 0xFF && b[2] == 0x15) {
    uint32_t cell;
    std::memcpy(&cell, b + 3, sizeof cell);
    // The form is accepted only when the memory cell it names is readable; otherwise the bytes do
    // not count as this call.
    if (Readable(cell, 4)) return 6;
  }
  return 0;
}

std::unique_ptr<TVeltrixStackList> CreateCallStack(uint32_t firstAddress, uint32_t stackStart, uint32_t stackEnd,
                                                   TCallStackSettings settings) {
  auto list = std::make_unique<TVeltrixStackList>();
  settings.LookUp = true;
  BuildCallStack(*list, firstAddress, stackStart, stackEnd, settings);
  return list;
}

void BuildCallStack(TVeltrixStackList& list, uint32_t firstAddress, uint32_t stackStart, uint32_t stackEnd,
                    const TCallStackSettings& settings) {
  const int startIndex = list.Count();
  TStackBuild build(list, settings);
  if (firstAddress != 0) build.AddStackEntry(firstAddress, true);
  if (stackStart < stackEnd && stackEnd - stackStart > kStackWindow) stackEnd = stackStart + kStackWindow;
  int32_t readable = 0;
  // p is 64-bit so that a stackEnd near the top of the address space cannot wrap the counter; the
  // word at stackEnd itself is scanned too.
  for (uint64_t p = stackStart; p <= stackEnd; p += 4) {
    const auto word = static_cast<uint32_t>(p);
    // readable counts the bytes still known to be readable. When it runs out, a 400-byte probe is
    // tried, then a 4-byte one, and a word that fails both is skipped.
    if (readable <= 0) readable = Readable(word, kProbeStretch) ? kProbeStretch : Readable(word, 4) ? 4 : 0;
    if (readable > 0) build.ScanWord(WordAt(word));
    readable -= 4;
  }
  FilterCallStack(list, startIndex, settings.LookUp);
}

void FilterCallStack(TVeltrixStackList& list, int startIndex, bool lookUp) {
  // Inside the development environment only located frames outside its dispatch count.
  if (lookUp && IsHostIDE())
    for (int i = list.Count() - 1; i >= startIndex; --i)
      if (!IsLocatedKind(*list.Items(i)) || list.Items(i)->ProcedureName.find("HandleException") != std::string::npos)
        list.Delete(i);
  // The last entry has nothing after it to compare with. For each located entry, up to two later
  // located entries of the same module are examined, and one at the same address sets the earlier
  // entry's kind to Nothing instead of deleting it.
  for (int i = list.Count() - 2; i >= startIndex; --i) {
    const TVeltrixStackEntry& entry = *list.Items(i);
    if (!IsLocatedKind(entry)) continue;
    int found = 0;
    for (int n = i + 1; n < list.Count() && found < 2; ++n) {
      const TVeltrixStackEntry& later = *list.Items(n);
      if (!IsLocatedKind(later) || ModuleHandleOf(later) != ModuleHandleOf(entry)) continue;
      ++found;
      if (later.Address == entry.Address) {
        list.Items(i)->EntryKind = TStackEntryKind::Nothing;
        break;
      }
    }
  }
}

std::unique_ptr<TVeltrixStackList> BuildThreadCallStack(uint32_t address, uint32_t frame, uint32_t stackTop,
                                                        uint32_t threadID) {
  // Every setting other than the thread ID keeps its default; frame is taken as the stack's start
  // and stackTop as its end.
  TCallStackSettings settings;
  settings.ThreadID = threadID;
  return CreateCallStack(address, frame, stackTop, settings);
}
