/*
 * Tests that the assembler and machine sections of an exception report are built correctly from
 * raw code bytes and a CPU context. TCodePage gives two adjacent pages: the first is filled with
 * one-byte nops (0x90), and the second is made inaccessible. Tests can therefore place chosen
 * instruction bytes at fixed offsets, and they can also point at memory that cannot be read. Each
 * test passes an address and a location look-up to BuildAssemblerSection or BuildMachineSections,
 * then splits the CRLF text with Lines to check addresses, markers, headings and titles. The
 * registry-backed look-up needs CreateModulesRegistry before it and FreeModulesRegistry after it.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "debuginfo/ModuleRegistry.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/AssemblerSection.h"
#include "reports/MachineSections.h"
#include "rt/NumberText.h"
#include "rt/StandardErrors.h"

namespace {

// Two pages of code: the first readable, the second not.
class TCodePage {
 public:
  TCodePage() {
    // Both pages are first committed as executable and writable. Only the second page is then
    // switched to no access, so any read at offset 4096 or beyond faults.
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * 4096, MEM_COMMIT, PAGE_EXECUTE_READWRITE));
    // Only the first page is filled with 0x90, so every untouched byte disassembles as a one-byte
    // nop. That lets tests count lines by offset: ten instructions before offset 200 begin at
    // offset 190.
    std::memset(base_, 0x90, 4096);
    DWORD old;
    VirtualProtect(base_ + 4096, 4096, PAGE_NOACCESS, &old);
  }
  ~TCodePage() { VirtualFree(base_, 0, MEM_RELEASE); }
  // Cuts the pointer to 32 bits, the address width that the report builders take.
  uint32_t Address(size_t offset) const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base_ + offset)); }
  void Put(size_t offset, std::vector<uint8_t> bytes) { std::memcpy(base_ + offset, bytes.data(), bytes.size()); }

 private:
  uint8_t* base_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // A line is kept only when "\r\n" ends it, so any unterminated tail is dropped.
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Leaves every entry at its default, so the listing gets no source-line headings.
void NoLocation(uint32_t, TVeltrixStackEntry&) {}

[[gnu::noinline]] int NamedCallee(int value) {
  asm volatile("");
  return value + 1;
}

[[gnu::noinline]] int CallsNamedCallee(int value) { return NamedCallee(value) * 2; }

// The address of the first direct call in the procedure whose target is `target`.
uint32_t CallTo(const void* procedure, const void* target) {
  const auto* code = static_cast<const uint8_t*>(procedure);
  // Looks only at the first 64 bytes for an E8 rel32 call. The call's target is the address just
  // after the 5-byte instruction plus its signed displacement. Returns 0 when no match is found.
  for (size_t i = 0; i < 64; ++i) {
    int32_t relative;
    std::memcpy(&relative, code + i + 1, sizeof relative);
    if (code[i] == 0xE8 && code + i + 5 + relative == target) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code + i));
  }
  return 0;
}

}  // namespace

TEST(AssemblerSection, TenInstructionsBeforeTheFaultAndUpToTheReturnAfterIt) {
  TCodePage code;
  const size_t fault = 200;
  code.Put(fault, {0x8B, 0x03, 0x40, 0x40, 0xC3});  // mov eax, [ebx]; inc eax; inc eax; ret
  const TAssemblerListing listing = BuildAssemblerSection(code.Address(fault), "Assembler Information", NoLocation);
  const std::vector<std::string> lines = Lines(listing.Listing);
  ASSERT_EQ(lines.size(), 14u);
  // Each line opens with the 8-digit hex address followed by two spaces.
  EXPECT_EQ(lines[0].substr(0, 10), IntToHex(code.Address(fault - 10), 8) + "  ");
  EXPECT_EQ(lines[10].substr(0, 8), IntToHex(code.Address(fault), 8));
  EXPECT_NE(lines[10].find("mov"), std::string::npos);
  EXPECT_EQ(lines[10].substr(lines[10].size() - 17), "  ; <-- EXCEPTION");
  EXPECT_NE(lines[13].find("ret"), std::string::npos);
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  // The title is the caption plus ":", CRLF, and a dash underline as wide as the longest listing
  // line.
  EXPECT_EQ(listing.Title, "Assembler Information:\r\n" + std::string(longest, '-'));
}

TEST(AssemblerSection, UnreadableAddressGivesNothing) {
  TCodePage code;
  // Offset 4096+16 lies on the no-access page, so both title and listing come back empty instead
  // of faulting.
  const TAssemblerListing listing = BuildAssemblerSection(code.Address(4096 + 16), "Assembler Information", NoLocation);
  EXPECT_EQ(listing.Title, "");
  EXPECT_EQ(listing.Listing, "");
}

TEST(AssemblerSection, StartsAtTheProcedureAndNamesTargetsAndTexts) {
  TCodePage code;
  const size_t procedure = 100, fault = 104;
  // A zero-ended text that the mov below points at. The newline is expected to show as '.' in the
  // operand comment.
  code.Put(300, {'H', 'i', '\n', 0});
  const uint32_t text = code.Address(300);
  // 8B 05 followed by a 32-bit address encodes mov eax, [address], here the text's address.
  code.Put(fault, {0x8B, 0x05});  // mov eax, [text]
  code.Put(fault + 2, {static_cast<uint8_t>(text), static_cast<uint8_t>(text >> 8), static_cast<uint8_t>(text >> 16),
                       static_cast<uint8_t>(text >> 24)});
  // The call occupies fault+6..fault+10, so its rel32 is procedure minus (fault+11). This aims it
  // back at offset 100, the procedure's first byte.
  const int32_t relative = static_cast<int32_t>(code.Address(procedure)) - static_cast<int32_t>(code.Address(fault + 11));
  code.Put(fault + 6, {0xE8, static_cast<uint8_t>(relative), static_cast<uint8_t>(relative >> 8),
                       static_cast<uint8_t>(relative >> 16), static_cast<uint8_t>(relative >> 24), 0xC3});
  const uint32_t start = code.Address(procedure), faultAddress = code.Address(fault);
  const auto lookup = [&](uint32_t address, TVeltrixStackEntry& location) {
    location.EntryKind = TStackEntryKind::LineKnown;
    location.UnitName = address < start ? "Other.cpp" : "Calc.cpp";
    location.ClassName = address < start ? "" : "TFoo";
    location.ProcedureName = address < start ? "Prev" : "Bar";
    location.LineNumber = address < start ? 5 : address < faultAddress ? 12 : 13;
    location.LineOffset = address < start ? 0 : address < faultAddress ? 1 : 2;
  };
  const std::vector<std::string> lines = Lines(BuildAssemblerSection(faultAddress, "Assembler", lookup).Listing);
  // The listing starts at the procedure (offset 100) rather than ten instructions back. Two
  // heading lines come first, then four nops at 100..103. The line change adds a ";" separator and
  // a new heading before the mov, the call and the ret.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "; Calc.TFoo.Bar(Line=12 - Offset=1)");
  // The dashes match the heading's length: "Calc.TFoo.Bar(Line=12 - Offset=1)" has 33 characters.
  EXPECT_EQ(lines[1], "; " + std::string(33, '-'));
  EXPECT_EQ(lines[2].substr(0, 8), IntToHex(start, 8));
  EXPECT_EQ(lines[6], ";");
  EXPECT_EQ(lines[7], "; Line=13 - Offset=2");
  EXPECT_NE(lines[9].find("  ; 'Hi.'"), std::string::npos) << lines[9];
  EXPECT_NE(lines[9].find("<-- EXCEPTION"), std::string::npos) << lines[9];
  // The call's target is named through the look-up as unit, class and procedure, with the unit's
  // extension left off.
  EXPECT_EQ(lines[10].substr(8), "  call    Calc.TFoo.Bar");
  EXPECT_EQ(lines[11].substr(8), "  ret");
}

TEST(AssemblerSection, CallsNameTheirTargetsThroughThisProgramsTables) {
  // This program carries the build step's tables (see CMakeLists.txt).
  CreateModulesRegistry();
  // Finds the real call instruction the compiler emitted inside CallsNamedCallee, so the listing
  // can be built around it.
  const uint32_t call = CallTo(reinterpret_cast<const void*>(&CallsNamedCallee), reinterpret_cast<const void*>(&NamedCallee));
  ASSERT_NE(call, 0u);
  const std::string listing = BuildAssemblerSection(call, "Assembler", LookupCodeLocation).Listing;
  EXPECT_NE(listing.find("call    MachineSectionsTest.NamedCallee"), std::string::npos) << listing;
  EXPECT_NE(listing.find("; MachineSectionsTest.CallsNamedCallee"), std::string::npos) << listing;
  FreeModulesRegistry();
}

TEST(AssemblerSection, TargetsThatAreObjectsShowTheirClass) {
  static const std::runtime_error standard("x");
  static const EConvertError own("y");
  const struct {
    const void* Target;
    std::string Text;  // after the mnemonic; empty: the relative target stays
  } cases[] = {{&standard, "std::runtime_error"}, {&own, "EConvertError"}, {reinterpret_cast<const void*>(&NoLocation), ""}};
  for (const auto& c : cases) {
    TCodePage code;
    // The call at offset 100 ends at 105, so the displacement is the target minus that address.
    // The targets are two exception objects and a plain function.
    const int32_t relative = static_cast<int32_t>(reinterpret_cast<uintptr_t>(c.Target)) - static_cast<int32_t>(code.Address(105));
    code.Put(100, {0xE8, static_cast<uint8_t>(relative), static_cast<uint8_t>(relative >> 8),
                   static_cast<uint8_t>(relative >> 16), static_cast<uint8_t>(relative >> 24), 0xC3});
    const std::vector<std::string> lines = Lines(BuildAssemblerSection(code.Address(100), "Assembler", NoLocation).Listing);
    ASSERT_FALSE(lines.empty());
    const std::string& callLine = *std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("call") != std::string::npos;
    });
    // The operand starts 8 characters after "call" (the mnemonic is padded to 8) and runs up to
    // the "  ;" comment.
    const std::string operand = callLine.substr(callLine.find("call") + 8, callLine.find("  ;") - callLine.find("call") - 8);
    if (c.Text.empty()) {
      // A target that is neither an object nor a named location keeps its signed relative form.
      EXPECT_TRUE(operand[0] == '+' || operand[0] == '-') << callLine;
    } else {
      EXPECT_EQ(operand, c.Text) << callLine;
    }
  }
}

TEST(MachineSections, RegistersAndDumpFromTheContext) {
  auto options = TVeltrixModuleOptions::Create("Quillory.exe", false);
  TCodePage code;
  uint32_t stack[16];
  // Each word is 0x11111111 times (i mod 15), so stack[0] and stack[15] are 0 and stack[1] is
  // 11111111.
  for (uint32_t i = 0; i < 16; ++i) stack[i] = 0x11111111 * (i % 15);
  CONTEXT context{};
  context.Eax = 0x12345678;
  context.Eip = code.Address(200);
  const uint32_t stackPointer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(stack));
  const TMachineSections sections = BuildMachineSections(*options, code.Address(200), stackPointer, &context);
  const std::vector<std::string> lines = Lines(sections.CPU);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "Registers:");
  EXPECT_EQ(lines[1], std::string(29, '-'));
  EXPECT_EQ(lines[2], "EAX: 12345678   EDI: 00000000");
  EXPECT_EQ(lines[5], "EDX: 00000000   EIP: " + IntToHex(code.Address(200), 8));
  EXPECT_EQ(lines[7], "Stack:               Memory Dump:");
  // 18 = 8 address digits + ": " + 8 value digits. 75 = 8 + ": " + 47 for sixteen hex pairs + 2
  // spaces + 16 characters. With the 3-space gap, a row is 96 wide.
  EXPECT_EQ(lines[8], std::string(18, '-') + "   " + std::string(75, '-'));
  EXPECT_EQ(lines[9], IntToHex(stackPointer, 8) + ": 00000000   " + IntToHex(code.Address(200), 8) +
                          ": 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90  ................");
  for (size_t i = 9; i < 25; ++i) EXPECT_EQ(lines[i].size(), 96u);
  EXPECT_EQ(lines[10].substr(10, 8), "11111111");

  // A copy of the stack taken at the raise is dumped under the addresses it was copied from.
  const std::vector<std::string> copied =
      Lines(BuildMachineSections(*options, code.Address(200), stackPointer, &context, 0x0098F570).CPU);
  EXPECT_EQ(copied[9].substr(0, 20), "0098F570: 00000000  ");
  EXPECT_EQ(copied[10].substr(0, 18), "0098F574: 11111111");

  const TMachineSections bare = BuildMachineSections(*options, code.Address(4096 + 8), stackPointer, nullptr);
  EXPECT_EQ(Lines(bare.CPU)[2], "EAX: ????       EDI: ????    ");
  EXPECT_EQ(Lines(bare.CPU).size(), 9u);
  EXPECT_EQ(bare.AssemblerTitle, "");
}
