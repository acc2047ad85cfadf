#include "capture/LeakDetector.h"

#include <windows.h>

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "capture/ThreadHandles.h"
#include "options/HostEnvironment.h"
#include "options/MemoryAccess.h"
#include "rt/MemoryManager.h"
#include "rt/UnwindTables.h"

namespace {

constexpr uint32_t kMarker = 0x000FAB10;
constexpr uint32_t kPageSize = 4096;

enum TBlockState : uint8_t { Live = 0, Freed = 1, Excluded = 2 };
enum TBlockKind : uint8_t { DataBlock = 0, ObjectBlock = 1 };

struct TTrackedBlock {
  TTrackedBlock* Prev;
  TTrackedBlock* Next;
  uint8_t State;
  uint8_t Kind;
  uint16_t Reserved;
  uint32_t Size;
  uint32_t SizeCheck;  // ~Size, as the block was made
  uint32_t StackCopy[kLeakStackDepth];
  uint32_t FrameTrace[kLeakStackDepth];
  uint32_t Marker;  // after grouping: the number of blocks in the group

  uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
  uint8_t* Trailer() { return Data() + Size; }
  void SetSize(uint32_t size) {
    Size = size;
    SizeCheck = ~size;
  }
  bool SizeIntact() const { return SizeCheck == ~Size; }
};
static_assert(sizeof(TTrackedBlock) == 304);
constexpr size_t kOverhead = sizeof(TTrackedBlock) + sizeof(kMarker);

// A one-byte spin lock that its holder may take again: exit processing holds it while the
// report's callbacks free blocks of their own.
class TListLock {
 public:
  void Lock() {
    const DWORD self = GetCurrentThreadId();
    if (owner_ == self) {
      ++depth_;
      return;
    }
    for (uint8_t free = 0; !taken_.compare_exchange_weak(free, 1, std::memory_order_acquire); free = 0) {
      Sleep(0);
      if (taken_.load(std::memory_order_relaxed)) Sleep(10);
    }
    owner_ = self;
    depth_ = 1;
  }
  void Unlock() {
    if (--depth_ > 0) return;
    owner_ = 0;
    taken_.store(0, std::memory_order_release);
  }
  // A spin lock has no waiters to hand it on to: free is untaken.
  bool Free() const { return taken_.load(std::memory_order_acquire) == 0; }

 private:
  std::atomic<uint8_t> taken_ = 0;
  std::atomic<DWORD> owner_ = 0;
  int depth_ = 0;
};

class TListGuard {
 public:
  explicit TListGuard(TListLock& lock) : lock_(lock) { lock_.Lock(); }
  ~TListGuard() { lock_.Unlock(); }

 private:
  TListLock& lock_;
};

TListLock listLock;
TTrackedBlock* head = nullptr;
TTrackedBlock* tail = nullptr;
TMemoryManager savedManager{};
TLeakCallbacks callbacks;
uint8_t flags = 0;
int startCount = 0;
bool installed = false;
std::atomic<bool> tracking = false;

void WriteMarker(uint8_t* at) { std::memcpy(at, &kMarker, sizeof kMarker); }
uint32_t ReadDword(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void CopyStack(uint32_t (&copy)[kLeakStackDepth], uintptr_t from, uintptr_t stackTop) {
  const uintptr_t words = from < stackTop ? (stackTop - from) / 4 : 0;
  const size_t count = words < kLeakStackDepth ? words : kLeakStackDepth;
  std::memcpy(copy, reinterpret_cast<const void*>(from), count * 4);
  std::memset(copy + count, 0, (kLeakStackDepth - count) * 4);
}

void WalkFrames(uint32_t (&trace)[kLeakStackDepth], uintptr_t frame, uintptr_t stackTop) {
  int count = 0;
  while (count < kLeakStackDepth && frame + 8 <= stackTop) {
    const auto* link = reinterpret_cast<const uintptr_t*>(frame);
    trace[count++] = static_cast<uint32_t>(link[1]);
    if (link[0] <= frame) break;
    frame = link[0];
  }
  std::memset(trace + count, 0, (kLeakStackDepth - count) * 4);
}

void Link(TTrackedBlock* block) {
  TListGuard guard(listLock);
  block->Prev = tail;
  block->Next = nullptr;
  if (tail) tail->Next = block;
  else head = block;
  tail = block;
}

void Unlink(TTrackedBlock* block) {
  TListGuard guard(listLock);
  if (block->Prev) block->Prev->Next = block->Next;
  else head = block->Next;
  if (block->Next) block->Next->Prev = block->Prev;
  else tail = block->Prev;
}

enum class TRoutine : uint8_t { Program, Allocator, InstanceAllocator };
TRoutine RoutineAt(uintptr_t start);

// Which routine a return address leads back into. Answers are kept per address (few
// addresses ask): the unwind-table search is slow.
TRoutine ReturnsInto(uintptr_t returnAddress) {
  static std::atomic<uint64_t> known[256];
  std::atomic<uint64_t>& slot = known[(returnAddress >> 2) & 255];
  const uint64_t entry = slot.load(std::memory_order_relaxed);
  if (entry >> 2 == returnAddress) return static_cast<TRoutine>(entry & 3);
  const TRoutine routine = RoutineAt(FunctionStartOf(returnAddress - 1));
  slot.store(uint64_t{returnAddress} << 2 | static_cast<uint64_t>(routine), std::memory_order_relaxed);
  return routine;
}

// The frame of the allocation routine that the program called: its return address is
// the program's call. Passing the class-instance allocation on the way makes the block
// an object.
uintptr_t ProgramCallFrame(uintptr_t frame, uintptr_t stackTop, uint8_t& kind) {
  constexpr int kMostSkipped = 8;
  kind = DataBlock;
  for (int i = 0; i < kMostSkipped && frame + 8 <= stackTop; ++i) {
    const auto* link = reinterpret_cast<const uintptr_t*>(frame);
    const TRoutine routine = ReturnsInto(link[1]);
    if (routine == TRoutine::Program || link[0] <= frame) break;
    if (routine == TRoutine::InstanceAllocator) kind = ObjectBlock;
    frame = link[0];
  }
  return frame;
}

[[gnu::noinline]] void* Register(TTrackedBlock* block, size_t size) {
  block->State = Live;
  block->Reserved = 0;
  block->SetSize(static_cast<uint32_t>(size));
  const uintptr_t top = StackBase();
  const uintptr_t frame = ProgramCallFrame(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)), top, block->Kind);
  CopyStack(block->StackCopy, frame + 4, top);
  WalkFrames(block->FrameTrace, frame, top);
  block->Marker = kMarker;
  WriteMarker(block->Trailer());
  Link(block);
  return block->Data();
}

void Relink(TTrackedBlock* block) {
  block->State = Live;
  WriteMarker(block->Trailer());
  Link(block);
}

// The tracked block whose data starts at p, or null for a pointer this manager did not
// hand out.
TTrackedBlock* TrackedBlockOf(void* p) {
  if (!p || ReadDword(static_cast<uint8_t*>(p) - 4) != kMarker) return nullptr;
  return reinterpret_cast<TTrackedBlock*>(static_cast<uint8_t*>(p) - sizeof(TTrackedBlock));
}

// The trailer lies beyond the header by the recorded size, inside the block the heap
// gave, unless something rewrote that size (an overrun of the block before, the grouping
// of leaks at the end): then the size no longer matches its check, and the trailer is not
// looked for (where such a size points, memory may not be readable, and asking the system
// costs more than the rest of a free).
bool TrailerIntact(TTrackedBlock* block) {
  return block->SizeIntact() && ReadDword(block->Trailer()) == kMarker;
}

enum class TCheck { Untracked, Released, Overrun, DoubleFree };

TCheck Release(TTrackedBlock* block) {
  if (!block) return TCheck::Untracked;
  if (block->State == Freed) return TCheck::DoubleFree;
  block->State = Freed;
  Unlink(block);
  return TrailerIntact(block) ? TCheck::Released : TCheck::Overrun;
}

bool QueryReadable(uintptr_t address, size_t size) { return IsValidBlockAddr(reinterpret_cast<void*>(address), size); }

// The allocating stack of a block found overrun or freed again, kept before the block
// goes back to the heap.
struct TComplaint {
  TCheck Check = TCheck::Released;
  TLeakCallStack Allocation{};

  TComplaint(TCheck check, const TTrackedBlock* block) : Check(check) {
    if (Wanted()) std::memcpy(Allocation, block->FrameTrace, sizeof Allocation);
  }
  bool Wanted() const { return (flags & ReportOverruns) && (Check == TCheck::Overrun || Check == TCheck::DoubleFree); }
  void Raise() {
    if (!Wanted()) return;
    void (*callback)(const TLeakCallStack&) = Check == TCheck::Overrun ? callbacks.Overrun : callbacks.DoubleFree;
    if (!callback) return;
    ReduceToCalls(Allocation, QueryReadable);
    callback(Allocation);
  }
};

void* TrackingGetMem(size_t size) {
  if (!tracking) return savedManager.GetMem(size);
  if (size > SIZE_MAX - kOverhead) return nullptr;
  auto* block = static_cast<TTrackedBlock*>(savedManager.GetMem(size + kOverhead));
  return block ? Register(block, size) : nullptr;
}

void TrackingFreeMem(void* p) {
  TTrackedBlock* block = TrackedBlockOf(p);
  if (!block) return savedManager.FreeMem(p);
  TComplaint complaint(Release(block), block);
  // A block freed twice is no longer the heap's to take back.
  if (complaint.Check != TCheck::DoubleFree) savedManager.FreeMem(block);
  complaint.Raise();
}

void* TrackingReallocMem(void* p, size_t size) {
  TTrackedBlock* block = TrackedBlockOf(p);
  if (!block) return savedManager.ReallocMem(p, size);
  TComplaint complaint(Release(block), block);
  void* result = nullptr;
  if (complaint.Check != TCheck::DoubleFree) {
    auto* moved = size <= SIZE_MAX - kOverhead
                      ? static_cast<TTrackedBlock*>(savedManager.ReallocMem(block, size + kOverhead))
                      : nullptr;
    if (moved)
      result = Register(moved, size);
    else
      Relink(block);  // the heap kept the block: it stays tracked
  }
  complaint.Raise();
  return result;
}

constexpr TMemoryManager kTrackingManager{TrackingGetMem, TrackingFreeMem, TrackingReallocMem};

TRoutine RoutineAt(uintptr_t start) {
  if (IsInstanceAllocationRoutine(start)) return TRoutine::InstanceAllocator;
  const bool allocator = start == reinterpret_cast<uintptr_t>(&TrackingGetMem) ||
                         start == reinterpret_cast<uintptr_t>(&TrackingReallocMem) ||
                         start == reinterpret_cast<uintptr_t>(&Register) || IsAllocationRoutine(start);
  return allocator ? TRoutine::Allocator : TRoutine::Program;
}

// The address of the call instruction that returns to q, or 0 when the bytes before q
// end in none of the call forms.
uint32_t CallBefore(uint32_t q, bool (*readable)(uintptr_t, size_t)) {
  if (q < 7 || !readable(q - 7, 7)) return 0;
  const auto* at = reinterpret_cast<const uint8_t*>(q);
  if (at[-5] == 0xE8) {
    const uint32_t target = q + ReadDword(at - 4);
    if (readable(target, 1)) return q - 5;
  }
  const uint8_t m2 = at[-1], m3 = at[-2], m6 = at[-5];
  if (at[-2] == 0xFF && ((m2 >= 0xD0 && m2 <= 0xD7) || (m2 >= 0x10 && m2 <= 0x13) || m2 == 0x16 || m2 == 0x17))
    return q - 2;
  if (at[-3] == 0xFF && ((m3 >= 0x50 && m3 <= 0x53) || (m3 >= 0x55 && m3 <= 0x57))) return q - 3;
  if (at[-6] == 0xFF && ((m6 >= 0x90 && m6 <= 0x93) || (m6 >= 0x95 && m6 <= 0x97))) return q - 6;
  if (at[-3] == 0xFF && at[-2] == 0x14 && at[-1] == 0x24) return q - 3;
  if (at[-4] == 0xFF && at[-3] == 0x54 && at[-2] == 0x24) return q - 4;
  if (at[-7] == 0xFF && at[-6] == 0x94 && at[-5] == 0x24) return q - 7;
  if (at[-6] == 0xFF && at[-5] == 0x15 && readable(ReadDword(at - 4), 4)) return q - 6;
  return 0;
}

}  // namespace

void ReduceToCalls(uint32_t (&calls)[kLeakStackDepth], bool (*readable)(uintptr_t, size_t)) {
  int kept = 0;
  for (uint32_t value : calls) {
    const uint32_t call = CallBefore(value, readable);
    if (!call || (kept == 0 && RoutineAt(FunctionStartOf(call)) != TRoutine::Program)) continue;
    calls[kept++] = call;
  }
  std::memset(calls + kept, 0, (kLeakStackDepth - kept) * 4);
}

namespace {

template <class Step>
bool RunStep(const char* name, Step&& step) {
  try {
    step();
    return true;
  } catch (...) {
    ShowErrorBox(std::string("Error in ELeaks \"") + name + "\" section.");
    return false;
  }
}

// Memory of the exit processing itself, taken from the system so that nothing it needs
// comes from the heap being examined.
template <class T>
T* SystemAllocate(size_t count) {
  return static_cast<T*>(VirtualAlloc(nullptr, count * sizeof(T), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

// One byte per 4 KB page of the address space: 0 not yet tested, 1 readable, 2 not.
uint8_t* pageStates = nullptr;

bool CachedReadable(uintptr_t address, size_t size) {
  if (size == 0) return true;
  const uintptr_t first = address / kPageSize, last = (address + size - 1) / kPageSize;
  if (last < first) return false;
  if (first != last || !pageStates) return QueryReadable(address, size);
  if (!pageStates[first]) pageStates[first] = QueryReadable(first * kPageSize, kPageSize) ? 1 : 2;
  return pageStates[first] == 1;
}

template <class Visit>
void ForEachCounted(Visit&& visit) {
  for (TTrackedBlock* block = head; block; block = block->Next)
    if (block->State != Excluded) visit(block);
}

void RemoveExtraLeaks() {
  int counted = 0;
  ForEachCounted([&](TTrackedBlock* block) {
    if (++counted > kMaximumLeaks) block->State = Excluded;
  });
}

void PurgeCallStacks() {
  ForEachCounted([](TTrackedBlock* block) {
    ReduceToCalls(block->StackCopy, CachedReadable);
    ReduceToCalls(block->FrameTrace, CachedReadable);
    if (block->StackCopy[0]) return;
    std::memcpy(block->StackCopy, block->FrameTrace, sizeof block->StackCopy);
    std::memset(block->FrameTrace, 0, sizeof block->FrameTrace);
  });
}

void CountAllLeaks() {
  ForEachCounted([](TTrackedBlock* block) {
    const uint32_t size = block->Size;
    block->Marker = 1;
    for (TTrackedBlock* later = block->Next; later; later = later->Next) {
      if (later->State == Excluded || later->Size != size || later->StackCopy[0] != block->StackCopy[0]) continue;
      later->State = Excluded;
      block->Size += size;
      ++block->Marker;
    }
  });
}

// A block allocated while an object's constructor ran: at some depth below its own
// allocating call, its stack passes through the procedure that created the object, after
// the object's allocating call (the constructor's call follows the allocation in C++),
// and then returns to where that procedure was called from.
bool AllocatedDuringCreation(const uint32_t (&object)[kLeakStackDepth], uintptr_t creatorStart,
                             const uint32_t (&calls)[kLeakStackDepth]) {
  if (!object[0] || !object[1] || !creatorStart) return false;
  for (int i = 1; i + 1 < kLeakStackDepth; ++i)  // the pair at 33 and 34 included
    if (calls[i + 1] == object[1] && calls[i] > object[0] && FunctionStartOf(calls[i]) == creatorStart) return true;
  return false;
}

bool IsChildOf(const TTrackedBlock* object, const TTrackedBlock* block) {
  if (AllocatedDuringCreation(object->StackCopy, FunctionStartOf(object->StackCopy[0]), block->StackCopy)) return true;
  return object->StackCopy[0] == object->FrameTrace[0] &&
         AllocatedDuringCreation(object->FrameTrace, FunctionStartOf(object->FrameTrace[0]), block->FrameTrace);
}

// Blocks created by an object's construction become part of the object's leak (their own
// children first).
void AbsorbChildren(TTrackedBlock* object) {
  for (TTrackedBlock* later = object->Next; later; later = later->Next) {
    if (later->State == Excluded || !IsChildOf(object, later)) continue;
    if (later->Kind == ObjectBlock) AbsorbChildren(later);
    object->Size += later->Size;
    later->State = Excluded;
  }
}

void RemoveLeaksSons() {
  ForEachCounted([](TTrackedBlock* block) {
    if (block->Kind == ObjectBlock) AbsorbChildren(block);
  });
}

constexpr size_t kClassNameSize = 256;

// The class of a leaked object, from its virtual-table pointer's type information; empty
// when any step of the way is not readable memory.
void ReadClassName(const TTrackedBlock* block, char (&name)[kClassNameSize]) {
  name[0] = 0;
  const uintptr_t object = reinterpret_cast<uintptr_t>(block + 1);
  if (block->Size < 4 || !CachedReadable(object, 4)) return;
  const uintptr_t table = *reinterpret_cast<const uint32_t*>(object);
  if (table < 4 || !CachedReadable(table - 4, 4)) return;
  const uintptr_t info = *reinterpret_cast<const uint32_t*>(table - 4);
  if (!CachedReadable(info, 8)) return;
  const auto* mangled = *reinterpret_cast<const char* const*>(info + 4);
  size_t length = 0;
  while (length + 1 < kClassNameSize && CachedReadable(reinterpret_cast<uintptr_t>(mangled + length), 1) &&
         mangled[length])
    ++length;
  if (length == 0 || length + 1 == kClassNameSize) return;
  int status = -1;
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  const char* chosen = status == 0 ? readable : mangled;
  std::strncpy(name, chosen, kClassNameSize - 1);
  name[kClassNameSize - 1] = 0;
  std::free(readable);
}

struct TLeakRecord {
  char ClassName[kClassNameSize];  // empty for data
  uint32_t Size;
  uint32_t Count;
  TLeakCallStack Calls;
};

// The leaks are copied out first: the callbacks may free blocks of the list.
void HandleAnyLeak() {
  TLeakRecord* records = SystemAllocate<TLeakRecord>(kMaximumLeaks);
  if (!records) throw std::bad_alloc();
  int count = 0;
  ForEachCounted([&](TTrackedBlock* block) {
    if (!block->StackCopy[0]) return;
    TLeakRecord& record = records[count++];
    if (block->Kind == ObjectBlock) ReadClassName(block, record.ClassName);
    record.Size = block->Size;
    record.Count = block->Marker;
    std::memcpy(record.Calls, block->StackCopy, sizeof record.Calls);
  });
  if (count > 0) {
    if (callbacks.Reset) callbacks.Reset();
    for (int i = 0; i < count; ++i) {
      const TLeakRecord& record = records[i];
      try {
        if (callbacks.AddLeak)
          callbacks.AddLeak(record.ClassName[0] ? record.ClassName : "Data", record.Size, record.Count, record.Calls);
      } catch (...) {
      }
    }
    if (callbacks.ShowLeaks) callbacks.ShowLeaks();
  }
  VirtualFree(records, 0, MEM_RELEASE);
}

void FreeAllLeaks() {
  while (TTrackedBlock* block = head) {
    head = block->Next;
    savedManager.FreeMem(block);
  }
  tail = nullptr;
}

void ExitProcessing() {
  if (!RunStep("Initialize the Memory Pages Cache", [] {
        pageStates = SystemAllocate<uint8_t>(size_t{1} << 20);
        if (!pageStates) throw std::bad_alloc();
      }))
    return;
  RunStep("Lock AllocatedList_Lock", [] { listLock.Lock(); });
  if (head && !CachedReadable(reinterpret_cast<uintptr_t>(head), sizeof(TTrackedBlock))) {
    if (IsDebuggerPresent())
      ShowErrorBox(
          "The application contains some memory leaks but it's impossible to show them because another Memory "
          "Manager has already freed them.\r\nLet the leak detector's memory manager stay the program's last one.");
  } else {
    RunStep("RemoveExtraLeaks", RemoveExtraLeaks) && RunStep("PurgeCallStacks", PurgeCallStacks) &&
        RunStep("CountAllLeaks", CountAllLeaks) &&
        (!(flags & GroupChildLeaks) || RunStep("RemoveLeaksSons", RemoveLeaksSons)) &&
        RunStep("HandleAnyLeak", HandleAnyLeak);
    if (flags & FreeLeaksAtEnd) RunStep("FreeAllLeaks", FreeAllLeaks);
  }
  RunStep("Unlock AllocatedList_Lock", [] { listLock.Unlock(); });
  RunStep("Free The Memory Pages Cache", [] {
    VirtualFree(pageStates, 0, MEM_RELEASE);
    pageStates = nullptr;
  });
}

void RunCleanUp() {
  if (callbacks.CleanUp) callbacks.CleanUp();
  callbacks = {};
}

void Finish() {
  try {
    if (installed) {
      tracking = false;
      ExitProcessing();
      SetMemoryManager(savedManager);
      installed = false;
    }
    RunCleanUp();
  } catch (...) {
    ShowErrorBox("Error in ELeaks Finalization.");
  }
}

// The late step. Static objects free what they own in their destructors, so the blocks
// still allocated are leaks only once every destructor has run. MinGW's GCC registers each
// static object's destructor with atexit as the object is constructed, and atexit runs
// them in reverse: this object, constructed first of the program's (priority 101, the
// earliest a program may ask for), is destroyed after all the others, function-local
// statics included (they register when first used, later still).
struct TLateStep {
  ~TLateStep() {
    if (!installed) return;
    startCount = 0;
    Finish();
  }
} lateStep __attribute__((init_priority(101)));

}  // namespace

void StartLeakDetection(uint8_t leakFlags) {
  if (startCount++ > 0 || IsHostIDE() || !(leakFlags & LeakDetection)) return;
  try {
    head = tail = nullptr;
    flags = leakFlags;
    callbacks = {};
    savedManager = GetMemoryManager();
    SetMemoryManager(kTrackingManager);
    installed = true;
    tracking = true;
  } catch (...) {
    ShowErrorBox("Error in ELeaks Initialization.");
  }
}

void SetLeakCallbacks(const TLeakCallbacks& leakCallbacks) { callbacks = leakCallbacks; }

void FinishLeakDetection() {
  if (startCount == 0 || --startCount > 0) return;
  Finish();
}

void FinishLeakDetectionAtExit() {
  if (startCount == 0 || --startCount > 0) return;
  if (!installed) RunCleanUp();
}

bool LeakDetectionActive() { return tracking; }
bool LeakListFree() { return listLock.Free(); }
