#pragma once
#include <cstdint>
#include <string>

// The directory of the component's own option block, in which the build step records the
// code offsets of routines the component needs, and the small tests of a procedure's
// first instruction.

// The code address recorded under the kind; null when the block or the kind is missing.
void* FindDataSection(uint8_t kind);
// Hooks the routine recorded under the kind ("SymbolID = " + kind); the trampoline that
// runs the former code, or null when nothing is recorded.
void* HookRecordedProcedure(uint8_t kind, void* replacement);
// Without an address, the named module's export of that name. With a replacement the
// address is hooked under the procedure name and the trampoline returned; without one the
// address itself is returned.
void* HookNamedProcedure(void* address, const std::string& moduleName, const std::string& procedureName,
                         void* replacement);
void* HookNamedProcedure(uint8_t kind, const std::string& procedureName, void* replacement);

// Push of the frame register and frame set-up: 55 8B EC, or GCC's encoding 55 89 E5.
bool HasFramePrologue(const void* address);
bool StartsWithPushBx(const void* address);
// Whether the run-time's zero-filled allocation routine sets up a frame.
bool RunTimeHasFrames();

// The option block's magic, first in the resource and last in an appended block.
constexpr uint32_t kOptionDataMagic = 0x000FAB10;
// Reads the directory of an option block resource held in memory.
void* FindDirectoryEntry(const uint8_t* block, uint32_t blockSize, uint32_t moduleHandle, uint8_t kind);
