#pragma once
#include <cstdint>
#include <string>

// The leak detector: a tracking memory manager, put in place of the run-time's, that keeps
// every live block in a list with the call stack that allocated it, notices writes past a
// block's end and blocks freed twice, and at the end of the run reports the blocks still
// allocated, grouped by where they were allocated.

constexpr int kLeakStackDepth = 35;
using TLeakCallStack = uint32_t[kLeakStackDepth];  // call addresses, zeros at the end

// The switches of the option data header's flags byte.
enum TLeakFlags : uint8_t {
  LeakDetection = 0x01,
  GroupChildLeaks = 0x02,
  FreeLeaksAtEnd = 0x08,
  ReportOverruns = 0x10,
};

// Who hears of what the detector finds. Any slot may be null.
struct TLeakCallbacks {
  void (*Reset)() = nullptr;  // before the first leak
  // `blockType` is "Data", or the class name of a leaked class instance (an object).
  void (*AddLeak)(const std::string& blockType, uint32_t size, uint32_t count, const TLeakCallStack& calls) = nullptr;
  void (*ShowLeaks)() = nullptr;  // after the last leak
  // A block written past its end, or freed again, with the stack that allocated it.
  void (*Overrun)(const TLeakCallStack& allocation) = nullptr;
  void (*DoubleFree)(const TLeakCallStack& allocation) = nullptr;
  void (*CleanUp)() = nullptr;  // after the previous memory manager is back
};

// Installs the tracking manager when `flags` switch detection on; the calls nest, only the
// first acts. Never in the development environment.
void StartLeakDetection(uint8_t flags);
// The exception component hands its callbacks over once it has started.
void SetLeakCallbacks(const TLeakCallbacks& callbacks);
// The last of nested calls stops tracking, reports the leaks, puts the previous manager
// back and calls the clean-up.
void FinishLeakDetection();
// The same for the program's module finaliser: with tracking installed the report waits
// for the end of the process, when the static objects' destructors have freed theirs;
// without, only the clean-up runs, at once.
void FinishLeakDetectionAtExit();
bool LeakDetectionActive();
// Nobody holds the list of tracked blocks.
bool LeakListFree();

// Keeps the values that are return addresses of calls, each replaced by the address of
// its call instruction, in order and closed up; leading calls inside the allocation
// routines go. `readable` tells whether a range of memory can be read.
void ReduceToCalls(uint32_t (&calls)[kLeakStackDepth], bool (*readable)(uintptr_t, size_t));

// At most this many leaked blocks are reported; later ones are left out before grouping.
constexpr int kMaximumLeaks = 1025;
