/*
 * Turns the leak detector's findings into exceptions handed to the dispatcher. Reset starts empty
 * totals. Each AddLeak places its call stack, appends the entries, tagged with block type, size
 * and count, to one shared list and adds to the totals. ShowLeaks dispatches that list as a single
 * EMemoryLeak and then clears the totals. Overruns and double frees are dispatched at once, each
 * with the stack that allocated the block.
 */
#include "capture/LeakReport.h"

#include <windows.h>

#include <memory>

#include "capture/ComponentState.h"
#include "capture/Dispatcher.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/Format.h"

TLeakLocator LeakLocator = nullptr;

namespace {

constexpr TCustomizedTextIndex kMemoryLeakText = 105, kTotalSizeText = 108, kCountText = 109;
constexpr TCustomizedTextIndex kMultiFreeText = 154, kOverrunText = 155;
constexpr size_t kClassNameLength = 64;

// Shared by the callbacks between Reset and ShowLeaks. ReportAddress holds the first call address
// common to every counted leak, or 0 once two leaks differ.
struct TLeakTotals {
  std::unique_ptr<TVeltrixStackList> Stack;
  uint32_t Size = 0;
  uint32_t Count = 0;
  uint32_t ReportAddress = 0;
  bool AddressSet = false;
} totals;

bool KnowsProcedure(const TVeltrixStackEntry& entry) {
  // Relies on the enumerators from ProcedureOnly to LineKnown forming one contiguous range.
  return entry.EntryKind >= TStackEntryKind::ProcedureOnly && entry.EntryKind <= TStackEntryKind::LineKnown;
}

// The located entries of a call stack; none when its first address knows no procedure.
std::unique_ptr<TVeltrixStackList> LocatedCalls(const TLeakCallStack& calls) {
  auto list = std::make_unique<TVeltrixStackList>();
  if (!LeakLocator) return list;
  for (uint32_t address : calls) {
    if (!address) break;
    auto entry = std::make_unique<TVeltrixStackEntry>();
    LeakLocator(address, *entry);
    entry->Address = address;
    // A leak whose first address lies in no known procedure gives an empty list, so AddLeak drops
    // it and leaves it out of the totals.
    if (list->Count() == 0 && !KnowsProcedure(*entry)) return std::make_unique<TVeltrixStackList>();
    entry->ErrorLineFlag = list->Count() == 0;  // each leak's stack under a caption of its own
    list->Add(std::move(entry));
  }
  return list;
}

std::string Text(TCustomizedTextIndex index) {
  return RunningModuleOptions ? RunningModuleOptions->GetExpandedText(index) : std::string();
}

// The list is the handling's from the moment it is set: a handling running on another
// thread keeps its own until it ends.
template <class Error>
void Dispatch(Error& error, uint32_t address, std::unique_ptr<TVeltrixStackList> stack) {
  // Under the main handling lock the stack becomes CurrentCallStack for this one handling, and it
  // is released once HandleException returns.
  TMainHandlingLock lock;
  CurrentCallStack = std::move(stack);
  HandleException(TThrownObject{&error, &typeid(Error)}, address, false, {}, TOutcomeKind::None,
                  GetModuleHandleA(nullptr), TOutputChannel::Automatic);
  CurrentCallStack.reset();
}

void ResetLeaks() { totals = {std::make_unique<TVeltrixStackList>()}; }

void AddLeak(const std::string& blockType, uint32_t size, uint32_t count, const TLeakCallStack& calls) {
  std::unique_ptr<TVeltrixStackList> located = LocatedCalls(calls);
  if (located->Count() == 0) return;
  // Example: leaks first called from 0x401000 and again from 0x401000 keep that address. A third
  // from 0x402000 sets 0, and no later leak can restore it.
  if (!totals.AddressSet) totals.ReportAddress = calls[0];
  else if (totals.ReportAddress != calls[0]) totals.ReportAddress = 0;
  totals.AddressSet = true;
  totals.Size += size;
  totals.Count += count;
  // Entries move over from the located list in order. Each is marked as a leak entry, with the
  // block type cut to 64 characters.
  while (located->Count() > 0) {
    std::unique_ptr<TVeltrixStackEntry> entry = located->Extract(0);
    entry->LeakEntryFlag = true;
    entry->LeakBlockType = blockType.substr(0, kClassNameLength);
    entry->LeakSize = size;
    entry->LeakCount = count;
    totals.Stack->Add(std::move(entry));
  }
}

void ShowLeaks() {
  if (totals.Size != 0 && RunningModuleOptions) {
    // The assembler-and-CPU bit is cleared from the running options' log options and is not
    // restored.
    RunningModuleOptions->SetLogOptions(RunningModuleOptions->LogOptions() & ~loAssemblerAndCPU);
    EMemoryLeak error(Format("%s: %s=%d - %s=%d", {Text(kMemoryLeakText), Text(kTotalSizeText),
                                                   static_cast<int>(totals.Size), Text(kCountText),
                                                   static_cast<int>(totals.Count)}));
    Dispatch(error, totals.ReportAddress, std::move(totals.Stack));
  }
  // The totals are cleared whether or not a report went out.
  totals = {};
}

void ReportOverrun(const TLeakCallStack& allocation) {
  EMemoryOverrun error(Text(kOverrunText));
  Dispatch(error, allocation[0], LocatedCalls(allocation));
}

void ReportMultiFree(const TLeakCallStack& allocation) {
  EMultiFree error(Text(kMultiFreeText));
  Dispatch(error, allocation[0], LocatedCalls(allocation));
}

}  // namespace

TLeakCallbacks LeakReportCallbacks() {
  TLeakCallbacks callbacks;
  callbacks.Reset = ResetLeaks;
  callbacks.AddLeak = AddLeak;
  callbacks.ShowLeaks = ShowLeaks;
  callbacks.Overrun = ReportOverrun;
  callbacks.DoubleFree = ReportMultiFree;
  return callbacks;
}
