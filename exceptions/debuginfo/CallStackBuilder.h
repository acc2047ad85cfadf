#pragma once
#include <cstdint>
#include <memory>

#include "capture/VeltrixStackList.h"
#include "options/VeltrixModuleOptions.h"

// Builds call stacks from raw stack memory: every stack word that points just behind a
// call instruction in readable code becomes an entry for that call.

// Entry kinds to keep: bit k keeps kind k. Every caller keeps kinds 0 to 4.
constexpr uint8_t kAllEntryKinds = 31;

struct TCallStackSettings {
  uint8_t Kinds = kAllEntryKinds;
  int32_t MaximumCount = -1;  // with SkipCount -1 both are ignored
  int32_t SkipCount = -1;     // entries of a kept kind that must come first
  bool FollowCallTargets = true;  // record the procedure a direct call at the site called
  bool LookUp = true;             // off: bare entries with the module alone
  bool RunningThread = true;
  uint32_t ThreadID = 0;
};

// A new list that the caller owns, filled by BuildCallStack with look-up on.
std::unique_ptr<TVeltrixStackList> CreateCallStack(uint32_t firstAddress, uint32_t stackStart, uint32_t stackEnd,
                                                   TCallStackSettings settings);
// Appends the first address (marked as the error line, when not 0) and every call found
// in the words from stackStart to stackEnd (inclusive; at most 102400 bytes are scanned),
// then blanks repeated entries among those it added.
void BuildCallStack(TVeltrixStackList& list, uint32_t firstAddress, uint32_t stackStart, uint32_t stackEnd,
                    const TCallStackSettings& settings);
// Blanks (kind 0) each located entry from `startIndex` on whose address comes again in a
// later located entry of the same module, with at most one such entry between them.
void FilterCallStack(TVeltrixStackList& list, int startIndex, bool lookUp);

// Length of the call instruction that ends just before the return address, 0 when none
// of the recognised call forms does.
int CallInstructionLength(uint32_t returnAddress);

// A thread's call stack as the handling builds it: from the exception address and the
// stack words from `frame` up to `stackTop`, every kind kept, call targets followed.
// Suits the capture's EarlyCallStackBuilder.
std::unique_ptr<TVeltrixStackList> BuildThreadCallStack(uint32_t address, uint32_t frame, uint32_t stackTop,
                                                        uint32_t threadID);
