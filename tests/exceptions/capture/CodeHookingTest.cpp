/*
 * Tests of the code-splicing layer and of installing the capture. HookProcedure overwrites a
 * routine's first bytes with a jump to a replacement and returns a trampoline that runs the moved
 * bytes before jumping back into the routine. HookVirtualMethod swaps a virtual table slot, and
 * HookImport rewrites an import address table entry. UnhookProcedure, UnhookVirtualMethod and
 * HookDone undo these, and HookDone puts every change back. Each fixture test runs between
 * HookInit and HookDone, so a test that calls HookDone itself calls HookInit again for TearDown.
 * The code assumes 32-bit x86 and PE32 images.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "capture/CodeHooking.h"
#include "capture/ReplacedFunctions.h"

// Routines of known bytes, to be spliced.
extern "C" {
// Eleven bytes in all (1 + 2 + 3 + 3 + 1 + 1), which CodeSizeToReturn is expected to report with
// the ret included.
int PlainRoutine(int value);      // push ebp; mov ebp, esp; mov eax, [ebp+8]; add eax, 1; pop ebp; ret
// The short jump (EB, 2 bytes) skips a 5-byte mov and its ret and lands at offset 8, which lies
// outside the 7 bytes the splice moves.
int ShortJumpRoutine();           // jmp short past a 5-byte mov: the moved bytes leave by a short branch
// The call is a 5-byte relative call, so its displacement has to be recomputed once it sits in the
// trampoline: 41 + 1 gives 42.
int CallFirstRoutine();           // call rel32 first: the moved call must still reach its target
// A 5-byte mov, two nops and a ret: 5 is the value the trampoline must still return.
int StubbedRoutine();             // reached through an indirect jump stub
// A 6-byte FF 25 jump through _StubSlot; the test compares exactly those 6 bytes.
int JumpStub();                   // jmp [slot] -> StubbedRoutine
}
asm(R"(
  .text
  .globl _PlainRoutine, _ShortJumpRoutine, _CallFirstRoutine, _StubbedRoutine, _JumpStub
_PlainRoutine:
  push %ebp
  mov %esp, %ebp
  mov 8(%ebp), %eax
  add $1, %eax
  pop %ebp
  ret
_ShortJumpRoutine:
  jmp 1f
  mov $-1, %eax
  ret
1:
  mov $7, %eax
  ret
_CallFirstRoutine:
  call _Helper41
  add $1, %eax
  ret
_Helper41:
  mov $41, %eax
  ret
_StubbedRoutine:
  mov $5, %eax
  nop
  nop
  ret
_JumpStub:
  jmp *_StubSlot
  .data
_StubSlot:
  .long _StubbedRoutine
  .text
)");

// Outside the anonymous namespace: the compiler must not assume it knows every class
// derived from it (it would call Value directly).
class TValue {
 public:
  virtual ~TValue() = default;
  // The GCC ABI puts the two destructor entries first, so Value sits in slot 2 of the table.
  virtual int Value() { return 1; }
};

// The thiscall convention matches how 32-bit GCC on Windows calls member functions, so these can
// stand in a virtual slot.
int __attribute__((thiscall)) FirstValue(TValue*) { return 100; }
int __attribute__((thiscall)) SecondValue(TValue*) { return 200; }

// A call the compiler cannot resolve statically.
[[gnu::noinline]] int ValueOf(TValue* object) { return object->Value(); }


namespace {

// The replacement takes no argument and uses cdecl, so the caller still pops the argument when the
// spliced PlainRoutine is called with one.
int Replacement() { return 1000; }
int ReplacementWithArgument(int) { return 2000; }

// Copies the bytes so that a later comparison sees them as they were before any splice.
std::vector<uint8_t> BytesAt(const void* address, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(address);
  return {bytes, bytes + count};
}

class CodeHooking : public testing::Test {
 protected:
  void SetUp() override { HookInit(); }
  void TearDown() override { HookDone(); }
};

TEST_F(CodeHooking, SplicedRoutinesRunTheReplacementAndTheTrampolineRunsTheOriginal) {
  struct Case {
    const char* Name;
    void* Routine;
    int (*CallTrampoline)(void*);
    int Original;
  };
  const auto callPlain = [](void* trampoline) { return reinterpret_cast<int (*)(int)>(trampoline)(9); };
  const auto callNoArgument = [](void* trampoline) { return reinterpret_cast<int (*)()>(trampoline)(); };
  const Case cases[] = {
      {"plain prologue", reinterpret_cast<void*>(&PlainRoutine), callPlain, 10},
      {"short jump out", reinterpret_cast<void*>(&ShortJumpRoutine), callNoArgument, 7},
      {"call first", reinterpret_cast<void*>(&CallFirstRoutine), callNoArgument, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Sixteen bytes cover the 5-byte splice and every instruction it displaces in these routines.
    const std::vector<uint8_t> before = BytesAt(c.Routine, 16);
    void* trampoline = HookProcedure(c.Routine, reinterpret_cast<void*>(&Replacement), c.Name);
    // Hooking a second time with the same replacement returns the first trampoline instead of
    // splicing over the splice.
    EXPECT_EQ(HookProcedure(c.Routine, reinterpret_cast<void*>(&Replacement), c.Name), trampoline);
    EXPECT_EQ(reinterpret_cast<int (*)()>(c.Routine)(), 1000);
    EXPECT_EQ(c.CallTrampoline(trampoline), c.Original);
    EXPECT_TRUE(UnhookProcedure(c.Routine));
    // Only the first unhook succeeds; the second finds nothing left to restore.
    EXPECT_FALSE(UnhookProcedure(c.Routine));
    EXPECT_EQ(BytesAt(c.Routine, 16), before);
  }
}

TEST_F(CodeHooking, ShortBranchLeavingTheMovedBytesGetsOneFarJump) {
  // The trampoline is laid out as the jmp short (0–1), the mov (2–6), the closing E9 jump at 7 and
  // a far E9 jump at 12 that stands in for the short branch.
  void* trampoline = HookProcedure(reinterpret_cast<void*>(&ShortJumpRoutine), reinterpret_cast<void*>(&Replacement), "");
  // jmp short (2) + mov (5) moved, the closing jump, then the far jump of the short branch.
  const auto* bytes = static_cast<const uint8_t*>(trampoline);
  const auto* routine = reinterpret_cast<const uint8_t*>(&ShortJumpRoutine);
  ASSERT_EQ(bytes[7], 0xE9);
  ASSERT_EQ(bytes[12], 0xE9);
  int32_t displacement;
  std::memcpy(&displacement, bytes + 13, 4);
  // The far jump's displacement is read from bytes 13–16 and counts from byte 17, its end, so it
  // must land on routine + 8, where the mov $7 sits.
  EXPECT_EQ(bytes + 17 + displacement, routine + 8);
  EXPECT_EQ(bytes[0], 0xEB);
  // The moved short jump is retargeted: 2 plus its 8-bit displacement must reach byte 12, the far
  // jump.
  EXPECT_EQ(bytes + 2 + static_cast<int8_t>(bytes[1]), bytes + 12);
}

TEST_F(CodeHooking, SplicingAStubSplicesTheRoutineItJumpsTo) {
  const std::vector<uint8_t> stub = BytesAt(reinterpret_cast<void*>(&JumpStub), 6);
  // Hooking the stub follows its indirect jump and splices StubbedRoutine, so the stub bytes stay
  // unchanged.
  void* trampoline = HookProcedure(reinterpret_cast<void*>(&JumpStub), reinterpret_cast<void*>(&Replacement), "stub");
  EXPECT_EQ(BytesAt(reinterpret_cast<void*>(&JumpStub), 6), stub);
  EXPECT_EQ(StubbedRoutine(), 1000);
  EXPECT_EQ(reinterpret_cast<int (*)()>(trampoline)(), 5);
}

TEST_F(CodeHooking, ShutDownRestoresEverySplice) {
  const std::vector<uint8_t> plain = BytesAt(reinterpret_cast<void*>(&PlainRoutine), 16);
  const std::vector<uint8_t> shortJump = BytesAt(reinterpret_cast<void*>(&ShortJumpRoutine), 16);
  HookProcedure(reinterpret_cast<void*>(&PlainRoutine), reinterpret_cast<void*>(&ReplacementWithArgument), "plain");
  HookProcedure(reinterpret_cast<void*>(&ShortJumpRoutine), reinterpret_cast<void*>(&Replacement), "short");
  // Done with two splices standing; PlainRoutine(1) returning 2 proves that the original code runs
  // again.
  HookDone();
  EXPECT_EQ(BytesAt(reinterpret_cast<void*>(&PlainRoutine), 16), plain);
  EXPECT_EQ(BytesAt(reinterpret_cast<void*>(&ShortJumpRoutine), 16), shortJump);
  EXPECT_EQ(PlainRoutine(1), 2);
  HookInit();
}

TEST_F(CodeHooking, MissingRoutineIsRefused) {
  // A null routine throws EProcNull instead of being spliced.
  EXPECT_THROW(HookProcedure(nullptr, reinterpret_cast<void*>(&Replacement), "none"), EProcNull);
}

// The first word of a polymorphic object is its virtual table pointer.
void** TableOf(TValue& object) { return *reinterpret_cast<void***>(&object); }

TEST_F(CodeHooking, VirtualMethodHooksRoundTripAndRestoreLastToFirst) {
  TValue object;
  void** table = TableOf(object);
  constexpr int kSlot = 2;  // after the two destructors
  const std::vector<uint8_t> before = BytesAt(table, 3 * sizeof(void*));
  void* original = table[kSlot];
  EXPECT_EQ(HookVirtualMethod(table, kSlot, reinterpret_cast<void*>(&FirstValue)), original);
  // Re-hooking with the same replacement still returns the true original, not FirstValue.
  EXPECT_EQ(HookVirtualMethod(table, kSlot, reinterpret_cast<void*>(&FirstValue)), original);
  EXPECT_EQ(ValueOf(&object), 100);
  EXPECT_EQ(OriginalVirtualMethod(table, kSlot), original);
  EXPECT_TRUE(UnhookVirtualMethod(table, kSlot));
  EXPECT_FALSE(UnhookVirtualMethod(table, kSlot));
  EXPECT_EQ(BytesAt(table, 3 * sizeof(void*)), before);

  HookVirtualMethod(table, kSlot, reinterpret_cast<void*>(&FirstValue));
  // A different replacement stacked on top returns the one it displaces, FirstValue.
  EXPECT_EQ(HookVirtualMethod(table, kSlot, reinterpret_cast<void*>(&SecondValue)),
            reinterpret_cast<void*>(&FirstValue));
  EXPECT_EQ(ValueOf(&object), 200);
  // HookDone unwinds the stacked hooks last to first, so the slot ends up back at the original and
  // Value returns 1.
  HookDone();
  EXPECT_EQ(BytesAt(table, 3 * sizeof(void*)), before);
  EXPECT_EQ(ValueOf(&object), 1);
  HookInit();
}

TEST_F(CodeHooking, CodeSizeToReturn) {
  EXPECT_EQ(CodeSizeToReturn(reinterpret_cast<void*>(&PlainRoutine), 64), 11u);
  // A limit of 5 ends the scan before the ret; the routine's size is reported as 1.
  EXPECT_EQ(CodeSizeToReturn(reinterpret_cast<void*>(&PlainRoutine), 5), 1u);
  EXPECT_EQ(CodeSizeToReturn(reinterpret_cast<void*>(&PlainRoutine), 0), 0u);
  // A zero limit and a null address both give 0.
  EXPECT_EQ(CodeSizeToReturn(nullptr, 16), 0u);
}

// Code over two pages, the second made unreadable: an instruction whose 16 bytes reach
// into it stops the scan; before that, instructions are decoded across the first page.
TEST_F(CodeHooking, CodeSizeToReturnReadsOnlyReadablePages) {
  constexpr size_t kPage = 4096;
  auto* pages = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * kPage, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(pages, nullptr);
  // Nops fill both pages, so each case's single ret is the only way the scan can end.
  std::fill(pages, pages + 2 * kPage, uint8_t{0x90});  // nop
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(pages + kPage, kPage, PAGE_NOACCESS, &old));
  struct Case {
    size_t ReturnAt;  // offset of the ret (C3) in the first page
    size_t Expected;
  };
  // A ret at kPage-16 has all 16 bytes readable and gives kPage-15. At kPage-15 its 16 bytes reach
  // one byte into the no-access page, so the scan stops with no ret and gives 0.
  for (const Case& c : {Case{100, 101}, Case{kPage - 16, kPage - 15}, Case{kPage - 15, 0}, Case{kPage - 1, 0}}) {
    SCOPED_TRACE(c.ReturnAt);
    pages[c.ReturnAt] = 0xC3;
    EXPECT_EQ(CodeSizeToReturn(pages, 2 * kPage), c.Expected);
    // The nop goes back so that the next case finds only its own ret.
    pages[c.ReturnAt] = 0x90;
  }
  VirtualFree(pages, 0, MEM_RELEASE);
}

// The program's import address tables, as raw bytes.
std::vector<uint8_t> ImportAddressTable(HMODULE module) {
  // The PE headers are read in place to find the IAT data directory and copy the whole table.
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& iat = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IAT];
  return BytesAt(base + iat.VirtualAddress, iat.Size);
}

// The WINAPI (stdcall) convention matches GetTickCount, so the redirected call leaves the stack as
// the caller expects.
DWORD WINAPI FixedTickCount() { return 12345; }

// Each call loads the import entry again (within one function the compiler keeps it).
[[gnu::noinline]] DWORD TickCountThroughImport() { return GetTickCount(); }

TEST_F(CodeHooking, ImportHookRedirectsCallsAndShutDownRestoresTheTableExactly) {
  HMODULE program = GetModuleHandleA(nullptr);
  const std::vector<uint8_t> before = ImportAddressTable(program);
  void* original = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount"));
  // The original address is passed in and returned, so the entry is matched by the address it
  // holds.
  EXPECT_EQ(HookImport(program, "KERNEL32.DLL", original, false, false, "GetTickCount",
                       reinterpret_cast<void*>(&FixedTickCount)),
            original);
  EXPECT_EQ(TickCountThroughImport(), 12345u);
  EXPECT_NE(ImportAddressTable(program), before);
  HookDone();
  // HookDone restores the table byte for byte, not only the one entry.
  EXPECT_EQ(ImportAddressTable(program), before);
  EXPECT_NE(TickCountThroughImport(), 12345u);
  HookInit();
}

TEST_F(CodeHooking, ImportHookWithoutAMatchingEntry) {
  HMODULE program = GetModuleHandleA(nullptr);
  void* routine = reinterpret_cast<void*>(&Replacement);
  // With the fifth argument true, a module without the entry gives nullptr; with it false, the
  // same call throws EHookingError.
  EXPECT_EQ(HookImport(program, "nosuch.dll", routine, false, true, "x", routine), nullptr);
  EXPECT_THROW(HookImport(program, "nosuch.dll", routine, false, false, "x", routine), EHookingError);
  // A null original throws EProcNull even when a missing entry would be tolerated.
  EXPECT_THROW(HookImport(program, "kernel32.dll", nullptr, false, true, "x", routine), EProcNull);
}

// The address an import entry of the program holds now, found by the routine's name.
void* ImportEntry(HMODULE module, const char* routine) {
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
      base + nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
  // Import descriptors end at one whose Name is zero.
  for (; descriptor->Name; ++descriptor) {
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + descriptor->OriginalFirstThunk);
    // OriginalFirstThunk holds the names and FirstThunk the bound addresses, entry for entry, so
    // the same index links a name to its address.
    auto* const* entries = reinterpret_cast<void* const*>(base + descriptor->FirstThunk);
    for (int i = 0; names[i].u1.AddressOfData; ++i) {
      // Imports by ordinal have no name to compare, so they are skipped.
      if (IMAGE_SNAP_BY_ORDINAL32(names[i].u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), routine) == 0) return entries[i];
    }
  }
  // A routine the program does not import gives nullptr.
  return nullptr;
}

TEST(CaptureInstallation, EveryImportedEntryIsReplacedThoughSomeAreNotImported) {
  // This program imports neither RtlUnwind nor WriteFile, which come before the thread
  // functions in the order of replacement.
  HMODULE program = GetModuleHandleA(nullptr);
  ASSERT_EQ(ImportEntry(program, "RtlUnwind"), nullptr);
  InstallCapture();
  // These entries come after RtlUnwind in the order of replacement, so they show that a missing
  // import does not stop the installation.
  EXPECT_EQ(ImportEntry(program, "RaiseException"), reinterpret_cast<void*>(&RaiseExceptionEntry));
  EXPECT_EQ(ImportEntry(program, "CreateThread"), reinterpret_cast<void*>(&CreateThreadHook));
  EXPECT_EQ(ImportEntry(program, "ResumeThread"), reinterpret_cast<void*>(&ResumeThreadHook));
  EXPECT_EQ(ImportEntry(program, "ExitThread"), reinterpret_cast<void*>(&ExitThreadHook));
  RemoveCapture();
  // After removal, CreateThread no longer points at the hook.
  EXPECT_NE(ImportEntry(program, "CreateThread"), reinterpret_cast<void*>(&CreateThreadHook));
}

TEST(CaptureInstallation, InstallingAndRemovingLeavesTheImportTablesExactlyAsTheyWere) {
  HMODULE program = GetModuleHandleA(nullptr);
  HMODULE runtime = GetModuleHandleA("msvcrt.dll");
  const std::vector<uint8_t> programBefore = ImportAddressTable(program);
  const std::vector<uint8_t> runtimeBefore = ImportAddressTable(runtime);
  InstallCapture();
  const std::vector<uint8_t> programHooked = ImportAddressTable(program);
  const std::vector<uint8_t> runtimeHooked = ImportAddressTable(runtime);
  RemoveCapture();
  EXPECT_NE(programHooked, programBefore);
  // The C run-time's table must change too and then come back exactly as it was.
  EXPECT_NE(runtimeHooked, runtimeBefore) << "threads and output of the C run-time go through its own imports";
  EXPECT_EQ(ImportAddressTable(program), programBefore);
  EXPECT_EQ(ImportAddressTable(runtime), runtimeBefore);
}

}  // namespace
