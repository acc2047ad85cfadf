#pragma once
#include <cstddef>
#include <cstdint>

// The memory-manager exchange. Every global operator new and delete of the program (all
// forms: plain, array, aligned, nothrow, sized) allocates and frees through the table in
// force; the default table uses the C run-time heap.
//
// Exchanging the manager: a replacement sees every allocation made after it is installed,
// but blocks allocated before the swap are still live and will be freed and reallocated
// through the new table. A replacement therefore keeps the table it replaced (from
// GetMemoryManager) and hands every block that it did not allocate itself to that
// previous manager's FreeMem and ReallocMem. When it is removed again, it puts the
// previous table back; blocks it allocated must then be freed through it by whoever
// still knows of them, so a replacement is normally installed at start-up and removed
// at the very end of the run.
//
// Install and remove managers while no other thread allocates (start-up, shut-down).
struct TMemoryManager {
  void* (*GetMem)(size_t size);                 // nullptr when out of memory
  void (*FreeMem)(void* block);                 // ignores nullptr
  void* (*ReallocMem)(void* block, size_t size);  // nullptr when out of memory; block kept
};

TMemoryManager GetMemoryManager();
void SetMemoryManager(const TMemoryManager& manager);

// The run-time heap's own table (what the program starts with).
const TMemoryManager& DefaultMemoryManager();

// Whether the function that starts at this address is one of the run-time's allocation
// routines (the global operator new forms and their helpers): a tracking manager skips
// their frames to find the program's own allocating call.
bool IsAllocationRoutine(uintptr_t functionStart);

// The class-instance allocation: the class library's objects are allocated through it
// (their class's operator new), so that a tracking manager can tell an object from other
// data by this routine's frame among the allocating frames.
void* AllocateInstance(size_t size);
bool IsInstanceAllocationRoutine(uintptr_t functionStart);
