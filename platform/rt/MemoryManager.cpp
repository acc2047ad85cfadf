/*
 * Routes every global operator new and delete form through the table in currentManager, so
 * whatever SetMemoryManager installs serves all later allocations and frees. Plain and nothrow
 * forms go through Allocate, which retries through the new handler. Aligned forms over-allocate
 * through the same table and keep the manager's block address just below the aligned pointer, and
 * their deletes read it back. AllocateInstance and the allocation-routine address checks let a
 * tracking manager recognise these routines' frames.
 */
#include "rt/MemoryManager.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// A zero size is raised to 1 because malloc(0) may return null, which Allocate would take for
// exhausted memory.
void* HeapGetMem(size_t size) { return std::malloc(size ? size : 1); }
void HeapFreeMem(void* block) { std::free(block); }
// A zero size is raised to 1 so that realloc keeps a live block instead of possibly freeing it and
// returning null.
void* HeapReallocMem(void* block, size_t size) { return std::realloc(block, size ? size : 1); }

constexpr TMemoryManager kHeapManager{HeapGetMem, HeapFreeMem, HeapReallocMem};

// Constant-initialised, so allocations made by static constructors of other files
// already go through it.
TMemoryManager currentManager = kHeapManager;

// Each failure calls the installed new handler, which may free memory and let the loop retry, or
// throw; with no handler, bad_alloc is thrown.
void* Allocate(size_t size) {
  for (;;) {
    if (void* block = currentManager.GetMem(size)) return block;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

// Over-aligned blocks: the manager's block is asked for with room for the alignment and
// for one pointer, and the pointer to the manager's block is kept just below the
// aligned address handed out.
void* AllocateAligned(size_t size, std::align_val_t alignment) {
  const size_t align = static_cast<size_t>(alignment);
  // Rejects sizes for which size + align + sizeof(void*) would wrap around and ask for a tiny
  // block.
  if (size > SIZE_MAX - align - sizeof(void*)) throw std::bad_alloc();
  void* block = Allocate(size + align + sizeof(void*));
  // Rounds up past one pointer slot to the alignment: with 4-byte pointers, block 0x1004 and align
  // 16 give (0x1004 + 4 + 15) & ~15 = 0x1010, leaving 0x100C free for the stored address.
  uintptr_t aligned = (reinterpret_cast<uintptr_t>(block) + sizeof(void*) + align - 1) & ~(uintptr_t{align} - 1);
  reinterpret_cast<void**>(aligned)[-1] = block;
  return reinterpret_cast<void*>(aligned);
}

// Only takes pointers from AllocateAligned, since it frees the address stored in the slot below
// them.
void FreeAligned(void* pointer) {
  if (pointer) currentManager.FreeMem(static_cast<void**>(pointer)[-1]);
}

}  // namespace

TMemoryManager GetMemoryManager() { return currentManager; }
// Copies the table, so the caller's struct need not outlive the call.
void SetMemoryManager(const TMemoryManager& manager) { currentManager = manager; }
const TMemoryManager& DefaultMemoryManager() { return kHeapManager; }

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
// Allocate still calls the new handler first; only a bad_alloc that escapes it becomes nullptr.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }

void* operator new(size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
  return operator new(size, alignment, tag);
}

// Sized and nothrow deletes ignore their extra argument and hand the block straight to the current
// FreeMem.
void operator delete(void* block) noexcept { currentManager.FreeMem(block); }
void operator delete[](void* block) noexcept { currentManager.FreeMem(block); }
void operator delete(void* block, size_t) noexcept { currentManager.FreeMem(block); }
void operator delete[](void* block, size_t) noexcept { currentManager.FreeMem(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { currentManager.FreeMem(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { currentManager.FreeMem(block); }

// Aligned deletes must get pointers from an aligned new; passing them to plain FreeMem would free
// an address inside the block.
void operator delete(void* block, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(block); }

// noinline keeps this routine out of its callers, so its start address is a real frame that
// IsInstanceAllocationRoutine can compare with.
[[gnu::noinline]] void* AllocateInstance(size_t size) {
  void* instance = Allocate(size);
  asm volatile("");  // a frame of its own, which a tracking manager looks for
  return instance;
}

bool IsInstanceAllocationRoutine(uintptr_t functionStart) {
  return functionStart == reinterpret_cast<uintptr_t>(&AllocateInstance);
}

bool IsAllocationRoutine(uintptr_t functionStart) {
  using TPlain = void* (*)(size_t);
  using TNoThrow = void* (*)(size_t, const std::nothrow_t&);
  using TAligned = void* (*)(size_t, std::align_val_t);
  using TAlignedNoThrow = void* (*)(size_t, std::align_val_t, const std::nothrow_t&);
  // The static_casts select each operator new overload by signature; the helpers' addresses are
  // included because their frames also lie between the program's call and the manager.
  const uintptr_t routines[] = {
      reinterpret_cast<uintptr_t>(&Allocate),
      reinterpret_cast<uintptr_t>(&AllocateInstance),
      reinterpret_cast<uintptr_t>(&AllocateAligned),
      reinterpret_cast<uintptr_t>(static_cast<TPlain>(&::operator new)),
      reinterpret_cast<uintptr_t>(static_cast<TPlain>(&::operator new[])),
      reinterpret_cast<uintptr_t>(static_cast<TNoThrow>(&::operator new)),
      reinterpret_cast<uintptr_t>(static_cast<TNoThrow>(&::operator new[])),
      reinterpret_cast<uintptr_t>(static_cast<TAligned>(&::operator new)),
      reinterpret_cast<uintptr_t>(static_cast<TAligned>(&::operator new[])),
      reinterpret_cast<uintptr_t>(static_cast<TAlignedNoThrow>(&::operator new)),
      reinterpret_cast<uintptr_t>(static_cast<TAlignedNoThrow>(&::operator new[])),
  };
  for (uintptr_t routine : routines)
    if (routine == functionStart) return true;
  return false;
}
