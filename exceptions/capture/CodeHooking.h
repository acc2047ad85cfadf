#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/HookErrors.h"

// Puts the component's routines in place of existing code in the running process and
// takes them out again: virtual-method table slots, the first bytes of a routine
// (splicing, with a trampoline that still runs the original) and import-table entries.
// HookInit creates the lists; HookDone undoes every change, last change first.

// Copies the bytes over code (made writable for the copy, protection restored, the
// instruction cache flushed).
void WriteMem(void* address, const void* bytes, size_t count);
// Writes a 5-byte relative jump (E9) at `at` to `target`.
void JumpToMem(void* at, const void* target);

// Replaces slot `index` of a virtual-method table and returns the entry it held. Hooking
// a slot again with the replacement it already holds changes nothing and returns the
// real original. Without the lists (before HookInit, after HookDone) nothing happens and
// the result is null.
void* HookVirtualMethod(void** table, int index, void* replacement);
// Puts the original back; false when that slot was not hooked.
bool UnhookVirtualMethod(void** table, int index);
// The entry a hooked slot held before its first hook; null when it is not hooked.
void* OriginalVirtualMethod(void** table, int index);

// Bytes from `code` up to and including the first return instruction (C2 to CB); an
// undecodable instruction counts one byte; 1 when none is met within `limit` bytes, 0
// for a limit of 0 or when the code cannot be read.
size_t CodeSizeToReturn(const void* code, size_t limit);

// Splices the routine (an import stub is followed to the routine it jumps to): its first
// instructions jump to the replacement; the result is a trampoline that runs the
// original. Raises EProcNull for a null routine, EHookingError when splicing fails.
void* HookProcedure(void* routine, void* replacement, const std::string& name);
bool UnhookProcedure(void* routine);

// Points every entry of the module's import table for `dllName` that holds `original` at
// `replacement`. Returns `original` when at least one entry was replaced, else null (and
// raises EHookingError unless silent). Unless restoring, the change is recorded for
// HookDone. EProcNull when original is null.
void* HookImport(HMODULE module, const std::string& dllName, void* original, bool restoring, bool silent,
                 const std::string& name, void* replacement);
// HookImport in every loaded module of the list, with the routine looked up by name in the
// loaded DLL; true when any entry was replaced.
bool HookImportInModules(const std::vector<std::string>& moduleNames, const std::string& dllName, bool silent,
                         void*& original, void* replacement, const std::string& routineName);

void HookInit();
void HookDone();
