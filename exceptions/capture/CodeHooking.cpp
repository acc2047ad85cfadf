/*
 * Changes running code in three ways and records each change in one shared set of lists:
 * virtual-method table slots, import-table entries, and splices. A splice overwrites a routine's
 * first instructions with a jump to a replacement while a trampoline keeps the original reachable.
 * To build the trampoline, whole instructions are decoded, copied into executable memory, their
 * relative branches repaired there, and a jump back into the routine appended. HookInit and
 * HookDone are counted; the lists exist only between the first HookInit and the last HookDone, and
 * the last HookDone undoes every recorded change, newest first.
 */
#include "capture/CodeHooking.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "disasm/InstructionLength.h"
#include "options/MemoryAccess.h"

namespace {

struct THookedMethod {
  void** Table;
  void* Original;
  int Index;
};

// Routine is where the jump was written, and OriginalBytes holds the whole instructions it
// covered, for RestoreSplice to write back.
struct TSplicedRoutine {
  uint8_t* Routine;
  uint8_t* Trampoline;
  size_t TrampolineSize;
  std::vector<uint8_t> OriginalBytes;
};

// Replacement is kept so that HookDone can find the rewritten entries and put Original back.
struct THookedImport {
  HMODULE Module;
  std::string DllName;
  void* Original;
  void* Replacement;
};

struct THookLists {
  std::mutex MethodsLock;
  std::vector<THookedMethod> Methods;
  std::vector<TSplicedRoutine> Spliced;
  std::vector<THookedImport> Imports;
};

THookLists* lists = nullptr;
int initCount = 0;

constexpr size_t kJumpSize = 5;

// Opcodes whose displacement is a signed byte at the end of the instruction: the conditional short
// jumps, E0 to E3, and the short jump EB.
bool IsShortBranch(uint8_t opcode) {
  return (opcode >= 0x70 && opcode <= 0x7F) || (opcode >= 0xE0 && opcode <= 0xE3) || opcode == 0xEB;
}

bool IsInsideLoadedModule(const void* address) {
  HMODULE module;
  return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const char*>(address), &module) != 0;
}

int32_t ReadInt32(const uint8_t* at) {
  int32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void WriteInt32(uint8_t* at, int32_t value) { std::memcpy(at, &value, sizeof value); }

// One instruction of the bytes a splice moves into the trampoline.
struct TMovedInstruction {
  size_t Offset;
  size_t Length;
  size_t OpcodeOffset;  // after the prefixes
};

// Decodes whole instructions until at least `minimum` bytes are covered, so the jump never splits
// one. Lengths 1, 2 and 3 give offsets 0, 1 and 3 and cover 6 bytes for a minimum of 5.
std::vector<TMovedInstruction> InstructionsCovering(const uint8_t* routine, size_t minimum) {
  std::vector<TMovedInstruction> moved;
  size_t offset = 0;
  while (offset < minimum) {
    if (!IsValidBlockAddr(routine + offset, 16)) throw EHookingError("");
    const TInstructionLength instruction = InstructionLength(routine + offset);
    moved.push_back({offset, instruction.Length, offset + PrefixCount(routine + offset)});
    offset += instruction.Length;
  }
  return moved;
}

// Copies the moved instructions into the trampoline and points their branches that leave
// the moved range back at the original targets.
void RelocateIntoTrampoline(const uint8_t* routine, uint8_t* trampoline, size_t moved,
                            const std::vector<TMovedInstruction>& instructions) {
  std::memcpy(trampoline, routine, moved);
  // The trampoline holds the moved bytes, then the jump back at `moved`, then one far jump for
  // each short branch that leaves the range.
  size_t farJump = moved + kJumpSize;
  const auto outside = [moved](intptr_t target) { return target < 0 || target >= static_cast<intptr_t>(moved); };
  for (const TMovedInstruction& instruction : instructions) {
    const uint8_t opcode = routine[instruction.OpcodeOffset];
    const intptr_t end = static_cast<intptr_t>(instruction.Offset + instruction.Length);
    // A short branch cannot reach its target from the trampoline, so its byte displacement is
    // pointed at a far jump instead. With moved 6, a 2-byte branch at offset 0 with displacement
    // 0x10 targets 18. The far jump goes at 11, trampoline[1] becomes 9, and the far jump leads to
    // routine + 18.
    if (IsShortBranch(opcode)) {
      const intptr_t target = end + static_cast<int8_t>(routine[end - 1]);
      // Targets inside the moved range keep their displacement, because the copy keeps the
      // distances.
      if (!outside(target)) continue;
      trampoline[farJump] = 0xE9;
      WriteInt32(trampoline + farJump + 1,
                 static_cast<int32_t>(reinterpret_cast<intptr_t>(routine + target) -
                                      reinterpret_cast<intptr_t>(trampoline + farJump + kJumpSize)));
      trampoline[end - 1] = static_cast<uint8_t>(farJump - end);
      farJump += kJumpSize;
    } else if (opcode == 0xE8 || opcode == 0xE9 ||
               (opcode == 0x0F && (routine[instruction.OpcodeOffset + 1] & 0xF0) == 0x80)) {
      // Calls and jumps E8, E9 and 0F 80 to 0F 8F carry a 32-bit displacement in their last four
      // bytes. One that leaves the range gets routine - trampoline added, so from the copy it
      // still reaches the same absolute target.
      const intptr_t target = end + ReadInt32(routine + end - 4);
      if (outside(target))
        WriteInt32(trampoline + end - 4, ReadInt32(routine + end - 4) + static_cast<int32_t>(routine - trampoline));
    }
  }
}

void* Splice(uint8_t* routine, void* replacement) {
  const std::vector<TMovedInstruction> instructions = InstructionsCovering(routine, kJumpSize);
  const size_t moved = instructions.back().Offset + instructions.back().Length;
  // Short branches that leave the range are counted first, because each one needs its own 5-byte
  // far jump in the trampoline.
  size_t shortBranchesOut = 0;
  for (const TMovedInstruction& instruction : instructions) {
    const intptr_t end = static_cast<intptr_t>(instruction.Offset + instruction.Length);
    if (IsShortBranch(routine[instruction.OpcodeOffset])) {
      const intptr_t target = end + static_cast<int8_t>(routine[end - 1]);
      if (target < 0 || target >= static_cast<intptr_t>(moved)) ++shortBranchesOut;
    }
  }
  // A moved length of 6 with one short branch out gives 6 + 5 + 5 = 16 bytes.
  const size_t size = moved + kJumpSize + kJumpSize * shortBranchesOut;
  auto* trampoline =
      static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  if (!trampoline) throw EHookingError("");
  RelocateIntoTrampoline(routine, trampoline, moved, instructions);
  trampoline[moved] = 0xE9;
  WriteInt32(trampoline + moved + 1, static_cast<int32_t>(reinterpret_cast<intptr_t>(routine + moved) -
                                                          reinterpret_cast<intptr_t>(trampoline + moved + kJumpSize)));
  FlushInstructionCache(GetCurrentProcess(), trampoline, size);
  // The original bytes are recorded before JumpToMem overwrites them.
  lists->Spliced.push_back({routine, trampoline, size, std::vector<uint8_t>(routine, routine + moved)});
  JumpToMem(routine, replacement);
  return trampoline;
}

// The moved instructions are put back before the trampoline is freed, so the routine no longer
// jumps into it.
void RestoreSplice(const TSplicedRoutine& splice) {
  WriteMem(splice.Routine, splice.OriginalBytes.data(), splice.OriginalBytes.size());
  VirtualFree(splice.Trampoline, 0, MEM_RELEASE);
}

// Finds a module's import descriptors from its 32-bit headers, checking that each header is
// readable before reading it. Gives null when a signature does not match or there is no import
// directory.
const IMAGE_IMPORT_DESCRIPTOR* ImportDirectory(HMODULE module) {
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  if (!IsValidBlockAddr(base, 64)) return nullptr;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  if (!IsValidBlockAddr(nt, 248) || nt->Signature != IMAGE_NT_SIGNATURE) return nullptr;
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!imports.VirtualAddress) return nullptr;
  return reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
}

}  // namespace

void WriteMem(void* address, const void* bytes, size_t count) {
  DWORD oldProtection;
  if (!VirtualProtect(address, count, PAGE_EXECUTE_READWRITE, &oldProtection)) throw EHookingError("");
  std::memcpy(address, bytes, count);
  VirtualProtect(address, count, oldProtection, &oldProtection);
  FlushInstructionCache(GetCurrentProcess(), address, count);
}

void JumpToMem(void* at, const void* target) {
  uint8_t jump[kJumpSize] = {0xE9};
  // The displacement counts from the end of the jump: at 0x1000 with target 0x2000 it is 0x2000 -
  // 0x1000 - 5 = 0xFFB.
  WriteInt32(jump + 1, static_cast<int32_t>(reinterpret_cast<intptr_t>(target) -
                                            reinterpret_cast<intptr_t>(at) - static_cast<intptr_t>(kJumpSize)));
  WriteMem(at, jump, sizeof jump);
}

void* HookVirtualMethod(void** table, int index, void* replacement) {
  if (!lists) return nullptr;
  std::lock_guard<std::mutex> guard(lists->MethodsLock);
  void* current = table[index];
  // If the slot already holds the replacement, the recorded original is returned, and the
  // replacement is not recorded as its own original.
  if (current == replacement) {
    for (const THookedMethod& method : lists->Methods)
      if (method.Table == table && method.Index == index) return method.Original;
    return current;
  }
  // The slot is written only when its address lies inside a loaded module, but the record is kept
  // either way. Hooking again with a different replacement adds a second record whose Original is
  // the first replacement; lookups find the first record.
  if (IsInsideLoadedModule(&table[index])) WriteMem(&table[index], &replacement, sizeof replacement);
  lists->Methods.push_back({table, current, index});
  return current;
}

bool UnhookVirtualMethod(void** table, int index) {
  if (!lists) return false;
  std::lock_guard<std::mutex> guard(lists->MethodsLock);
  for (auto method = lists->Methods.begin(); method != lists->Methods.end(); ++method) {
    if (method->Table != table || method->Index != index) continue;
    WriteMem(&table[index], &method->Original, sizeof method->Original);
    lists->Methods.erase(method);
    return true;
  }
  return false;
}

void* OriginalVirtualMethod(void** table, int index) {
  if (!lists) return nullptr;
  std::lock_guard<std::mutex> guard(lists->MethodsLock);
  for (const THookedMethod& method : lists->Methods)
    if (method.Table == table && method.Index == index) return method.Original;
  return nullptr;
}

// readableEnd marks how far the bytes are known to be readable, and it is renewed only when the
// next 16 bytes would pass it. Instructions of lengths 1, 2, 1 and 1 ending in C3 give 5.
size_t CodeSizeToReturn(const void* code, size_t limit) {
  const auto* bytes = static_cast<const uint8_t*>(code);
  size_t offset = 0;
  const uint8_t* readableEnd = bytes;
  while (offset < limit) {
    // Each instruction's 16 bytes must be readable; one query per page, not per
    // instruction (a large module's exports took seconds).
    if (bytes + offset + 16 > readableEnd && !(readableEnd = ReadableToPageEnd(bytes + offset, 16))) return 0;
    const TInstructionLength instruction = InstructionLength(bytes + offset);
    const size_t opcode = offset + PrefixCount(bytes + offset);
    offset += instruction.Length;
    // The opcode is read after the prefixes, so a prefixed return also ends the walk.
    if (bytes[opcode] >= 0xC2 && bytes[opcode] <= 0xCB) return offset;
  }
  return limit == 0 ? 0 : 1;
}

void* HookProcedure(void* routine, void* replacement, const std::string& name) {
  if (!routine) throw EProcNull("Cannot hook a null procedure (\"" + name + "\").");
  // Both addresses are followed through any jump stub, so the splice lands on the routine's own
  // code and its jump goes straight to the replacement.
  auto* target = static_cast<uint8_t*>(const_cast<void*>(ResolveJumpThunk(routine)));
  void* finalReplacement = const_cast<void*>(ResolveJumpThunk(replacement));
  if (!lists) throw EHookingError("Cannot hook the procedure \"" + name + "\".");
  // A routine that was spliced before is not spliced again: its existing trampoline is returned
  // and this replacement is not installed.
  for (const TSplicedRoutine& splice : lists->Spliced)
    if (splice.Routine == target) return splice.Trampoline;
  try {
    return Splice(target, finalReplacement);
  } catch (const EHookingError&) {
    throw EHookingError("Cannot hook the procedure \"" + name + "\".");
  }
}

bool UnhookProcedure(void* routine) {
  if (!lists) return false;
  auto* target = static_cast<const uint8_t*>(ResolveJumpThunk(routine));
  for (auto splice = lists->Spliced.begin(); splice != lists->Spliced.end(); ++splice) {
    if (splice->Routine != target) continue;
    RestoreSplice(*splice);
    lists->Spliced.erase(splice);
    return true;
  }
  return false;
}

void* HookImport(HMODULE module, const std::string& dllName, void* original, bool restoring, bool silent,
                 const std::string& name, void* replacement) {
  if (!original) throw EProcNull("Cannot hook a null procedure (\"" + name + "\").");
  const IMAGE_IMPORT_DESCRIPTOR* descriptor = ImportDirectory(module);
  if (!descriptor) {
    if (silent) return nullptr;
    throw EHookingError("Cannot hook the procedure \"" + name + "\".");
  }
  const auto* base = reinterpret_cast<uint8_t*>(module);
  int replaced = 0;
  // The descriptors end at one whose Name is zero, and DLL names are compared without regard to
  // case.
  for (; descriptor->Name; ++descriptor) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + descriptor->Name), dllName.c_str()) != 0) continue;
    // Walks the FirstThunk entries up to the null entry and rewrites every entry equal to
    // original, so more than one may be replaced.
    for (auto* entry = reinterpret_cast<void**>(const_cast<uint8_t*>(base) + descriptor->FirstThunk); *entry; ++entry) {
      if (*entry != original) continue;
      WriteMem(entry, &replacement, sizeof replacement);
      ++replaced;
    }
  }
  if (!replaced) {
    if (silent) return nullptr;
    throw EHookingError("Cannot hook the procedure \"" + name + "\".");
  }
  // Restoring calls are not recorded, and without the lists nothing is recorded either.
  if (!restoring && lists) lists->Imports.push_back({module, dllName, original, replacement});
  return original;
}

bool HookImportInModules(const std::vector<std::string>& moduleNames, const std::string& dllName, bool silent,
                         void*& original, void* replacement, const std::string& routineName) {
  HMODULE dll = GetModuleHandleA(dllName.c_str());
  // The address is taken from the DLL already loaded in the process; this call does not load it.
  original = dll ? reinterpret_cast<void*>(GetProcAddress(dll, routineName.c_str())) : nullptr;
  bool any = false;
  for (const std::string& moduleName : moduleNames) {
    // An empty module name means the process's executable, and a module that is not loaded is
    // passed over.
    HMODULE module = GetModuleHandleA(moduleName.empty() ? nullptr : moduleName.c_str());
    if (module && HookImport(module, dllName, original, false, silent, dllName + "." + routineName, replacement))
      any = true;
  }
  return any;
}

void HookInit() {
  // Only the first of nested HookInit calls creates the lists.
  if (initCount++ == 0) lists = new THookLists;
}

void HookDone() {
  // A HookDone without a matching HookInit does nothing, and only the last one undoes the changes.
  if (initCount == 0 || --initCount != 0) return;
  std::unique_ptr<THookLists> done(lists);
  // lists is cleared before undoing, so the HookImport calls below record nothing.
  lists = nullptr;
  // Imports are undone first, then table slots, then splices, each list newest first. An import is
  // undone by a silent HookImport that swaps Replacement back to Original.
  for (auto hook = done->Imports.rbegin(); hook != done->Imports.rend(); ++hook)
    HookImport(hook->Module, hook->DllName, hook->Replacement, true, true, {}, hook->Original);
  for (auto method = done->Methods.rbegin(); method != done->Methods.rend(); ++method)
    WriteMem(&method->Table[method->Index], &method->Original, sizeof method->Original);
  for (auto splice = done->Spliced.rbegin(); splice != done->Spliced.rend(); ++splice) RestoreSplice(*splice);
}
