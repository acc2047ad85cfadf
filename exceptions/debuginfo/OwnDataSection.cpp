/*
 * Finds routines in the component's own module through the directory of its "VXDATA" resource of
 * type 10 (RT_RCDATA), hooks them or named exports through HookProcedure, and tests the first
 * bytes of code for a frame set-up. FindDataSection locates the component's module from an address
 * in its own code, reads the resource where it lies and passes it to FindDirectoryEntry, which
 * turns a recorded offset into an address 4096 bytes past the module base. The hook helpers build
 * on that lookup and return the trampoline, or null when nothing was found.
 */
#include "debuginfo/OwnDataSection.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "capture/CodeHooking.h"
#include "options/MemoryAccess.h"

namespace {

HMODULE ComponentModule() {
  HMODULE module = nullptr;
  // Asking from the address of a function in this file gives the module this code lives in, not
  // the process executable.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&FindDataSection), &module);
  return module;
}

template <class T>
T ValueAt(const uint8_t* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace

void* FindDirectoryEntry(const uint8_t* block, uint32_t blockSize, uint32_t moduleHandle, uint8_t kind) {
  // Magic, version, date-time, flags byte and a second byte, then the directory's length.
  constexpr uint32_t kDirectoryStart = 4 + 2 + 8 + 2 + 4;
  // A block shorter than the fixed header, or not starting with the magic, gives null.
  if (blockSize < kDirectoryStart || ValueAt<uint32_t>(block) != kOptionDataMagic) return nullptr;
  const uint32_t length = ValueAt<uint32_t>(block + kDirectoryStart - 4);
  // The directory must fit inside the block after the header.
  if (length > blockSize - kDirectoryStart) return nullptr;
  // Entries are 9 bytes, a kind byte then a 32-bit offset, with the rest not read here; a trailing
  // partial entry is ignored and the first entry of the kind wins. Offset 0x1200 in a module at
  // 0x400000 gives 0x400000 + 4096 + 0x1200 = 0x402200.
  for (uint32_t at = 0; at + 9 <= length; at += 9) {
    const uint8_t* entry = block + kDirectoryStart + at;
    if (entry[0] == kind) return reinterpret_cast<void*>(moduleHandle + 4096 + ValueAt<uint32_t>(entry + 1));
  }
  return nullptr;
}

void* FindDataSection(uint8_t kind) {
  HMODULE module = ComponentModule();
  HRSRC resource = FindResourceA(module, "VXDATA", MAKEINTRESOURCEA(10));
  HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  const auto* block = static_cast<const uint8_t*>(loaded ? LockResource(loaded) : nullptr);
  // Any missing step, resource, load or lock, gives null.
  if (!block) return nullptr;
  return FindDirectoryEntry(block, SizeofResource(module, resource), reinterpret_cast<uint32_t>(module), kind);
}

void* HookRecordedProcedure(uint8_t kind, void* replacement) {
  void* routine = FindDataSection(kind);
  return routine ? HookProcedure(routine, replacement, "SymbolID = " + std::to_string(kind)) : nullptr;
}

void* HookNamedProcedure(void* address, const std::string& moduleName, const std::string& procedureName,
                         void* replacement) {
  // A given address is used as it is; otherwise the export is looked up, and a module that is not
  // loaded leaves the address null.
  if (!address && !moduleName.empty() && !procedureName.empty())
    if (HMODULE module = GetModuleHandleA(moduleName.c_str()))
      address = reinterpret_cast<void*>(GetProcAddress(module, procedureName.c_str()));
  // Without a replacement nothing is hooked and the address, possibly null, is returned.
  if (!replacement) return address;
  return address ? HookProcedure(address, replacement, procedureName) : nullptr;
}

void* HookNamedProcedure(uint8_t kind, const std::string& procedureName, void* replacement) {
  // No module name is passed, so no export lookup takes place and only the recorded address is
  // used.
  return HookNamedProcedure(FindDataSection(kind), "", procedureName, replacement);
}

bool HasFramePrologue(const void* address) {
  // The three bytes are read only after the range is checked.
  if (!IsValidBlockAddr(address, 3)) return false;
  const auto* code = static_cast<const uint8_t*>(address);
  // 0x55 is push ebp; 8B EC and 89 E5 are the two encodings of mov ebp, esp.
  return code[0] == 0x55 && ((code[1] == 0x8B && code[2] == 0xEC) || (code[1] == 0x89 && code[2] == 0xE5));
}

bool StartsWithPushBx(const void* address) {
  // 0x53 is push ebx.
  return IsValidBlockAddr(address, 1) && *static_cast<const uint8_t*>(address) == 0x53;
}

// calloc is first followed through any jump thunk, so the test sees the routine's own first bytes.
bool RunTimeHasFrames() { return HasFramePrologue(ResolveJumpThunk(reinterpret_cast<const void*>(&calloc))); }
