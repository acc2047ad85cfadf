#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ObjdumpOracle.h"
#include "disasm/InstructionLength.h"
#include "support/TempPath.h"

// Instruction lengths checked against the GNU disassembler: a table of encodings that
// exercises every rule (prefixes, both opcode maps, each addressing form, immediates
// that depend on the opcode, the reg field and the operand size), then the code of the
// MinGW programs themselves.

namespace {

const std::vector<std::vector<uint8_t>> kEncodings = {
    {0x55},                                      // push ebp
    {0x8B, 0xEC},                                // mov ebp, esp
    {0x83, 0xEC, 0x10},                          // sub esp, 16
    {0x81, 0xEC, 0x00, 0x01, 0x00, 0x00},        // sub esp, 256
    {0x66, 0x81, 0xC1, 0x34, 0x12},              // add cx, 0x1234
    {0xB8, 0x78, 0x56, 0x34, 0x12},              // mov eax, imm32
    {0x66, 0xB8, 0x34, 0x12},                    // mov ax, imm16
    {0x8B, 0x04, 0x24},                          // mov eax, [esp]
    {0x8B, 0x04, 0x25, 0x00, 0x10, 0x00, 0x00},  // SIB without base: disp32
    {0x8B, 0x44, 0x24, 0x08},                    // mov eax, [esp+8]
    {0x8B, 0x84, 0x24, 0x00, 0x01, 0x00, 0x00},  // mov eax, [esp+256]
    {0x8B, 0x05, 0x00, 0x20, 0x40, 0x00},        // mov eax, [disp32]
    {0x8B, 0x45, 0xFC},                          // mov eax, [ebp-4]
    {0x8B, 0x85, 0x00, 0xFF, 0xFF, 0xFF},        // mov eax, [ebp-256]
    {0x67, 0x8B, 0x06, 0x34, 0x12},              // 16-bit address, mod 0, r/m 6
    {0x67, 0x8B, 0x47, 0x02},                    // 16-bit address, mod 1
    {0x67, 0x8B, 0x87, 0x34, 0x12},              // 16-bit address, mod 2
    {0x6B, 0xC0, 0x07},                          // imul eax, eax, 7
    {0x69, 0xC0, 0x00, 0x01, 0x00, 0x00},        // imul eax, eax, 256
    {0xC1, 0xE0, 0x04},                          // shl eax, 4
    {0xC6, 0x00, 0x01},                          // mov byte [eax], 1
    {0xC7, 0x40, 0x04, 0x01, 0x00, 0x00, 0x00},  // mov dword [eax+4], 1
    {0x66, 0xC7, 0x00, 0x01, 0x00},              // mov word [eax], 1
    {0xF6, 0xC1, 0x01},                          // test cl, 1
    {0xF6, 0xD1},                                // not cl (no immediate)
    {0xF7, 0xC1, 0x00, 0x01, 0x00, 0x00},        // test ecx, 256
    {0xF7, 0xD9},                                // neg ecx
    {0xE8, 0x00, 0x00, 0x00, 0x00},              // call rel32
    {0xE9, 0x00, 0x00, 0x00, 0x00},              // jmp rel32
    {0xEB, 0x02},                                // jmp short
    {0x74, 0xFE},                                // je short
    {0xE3, 0x00},                                // jecxz
    {0x0F, 0x84, 0x00, 0x00, 0x00, 0x00},        // je rel32
    {0x0F, 0xB6, 0x45, 0x08},                    // movzx eax, byte [ebp+8]
    {0x0F, 0xAF, 0xC1},                          // imul eax, ecx
    {0x0F, 0xA4, 0xC8, 0x04},                    // shld eax, ecx, 4
    {0x0F, 0xBA, 0xE0, 0x03},                    // bt eax, 3
    {0x0F, 0xC8},                                // bswap eax
    {0x0F, 0x31},                                // rdtsc
    {0x0F, 0xA2},                                // cpuid
    {0x0F, 0x70, 0xC1, 0x1B},                    // pshufw mm0, mm1, 0x1b
    {0x0F, 0xC2, 0xC1, 0x01},                    // cmpltps xmm0, xmm1
    {0x66, 0x0F, 0x6F, 0x04, 0x24},              // movdqa xmm0, [esp]
    {0xF3, 0xA5},                                // rep movsd
    {0x64, 0xA1, 0x18, 0x00, 0x00, 0x00},        // mov eax, fs:[0x18]
    {0xA3, 0x00, 0x20, 0x40, 0x00},              // mov [disp32], eax
    {0xC2, 0x08, 0x00},                          // ret 8
    {0xC8, 0x10, 0x00, 0x00},                    // enter 16, 0
    {0x9A, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00},  // call far
    {0xCD, 0x03},                                // int 3
    {0xD9, 0x45, 0x08},                          // fld dword [ebp+8]
    {0xDD, 0x1C, 0x24},                          // fstp qword [esp]
    {0xF0, 0x0F, 0xB1, 0x0A},                    // lock cmpxchg [edx], ecx
    {0x6A, 0x01},                                // push 1
    {0x68, 0x00, 0x10, 0x00, 0x00},              // push imm32
    {0xA8, 0x01},                                // test al, 1
    {0xA9, 0x00, 0x01, 0x00, 0x00},              // test eax, 256
    {0xC3},                                      // ret
    {0x0F, 0x20, 0x05},                          // mov ebp, cr0: the mod field is ignored
    {0x0F, 0x23, 0x45},                          // mov dr0, ebp
};

std::string Hex(const std::vector<uint8_t>& bytes, size_t offset, size_t length) {
  std::ostringstream text;
  for (size_t i = offset; i < offset + length && i < bytes.size(); ++i) text << std::hex << int(bytes[i]) << ' ';
  return text.str();
}

// F6 and F7 with reg field 1: an undocumented alias of TEST with an immediate, which the
// length rules leave out (they give the immediate to reg field 0 only).
bool IsTestAlias(const std::vector<uint8_t>& code, size_t offset) {
  size_t at = offset;
  while (at < code.size() && PrefixCount(code.data() + at) && at < offset + 14) ++at;
  return at + 1 < code.size() && (code[at] == 0xF6 || code[at] == 0xF7) && ((code[at + 1] >> 3) & 7) == 1;
}

// C4 and C5 with a register operand (mod 11): a VEX prefix of the AVX instructions, which
// the length rules leave out (they read LES and LDS). The program's code holds none, but
// a sweep through the exception tables inside its code section may meet the bytes.
bool IsVexForm(const std::vector<uint8_t>& code, size_t offset) {
  size_t at = offset;
  while (at < code.size() && PrefixCount(code.data() + at) && at < offset + 14) ++at;
  return at + 1 < code.size() && (code[at] == 0xC4 || code[at] == 0xC5) && (code[at + 1] >> 6) == 3;
}

// Compares every instruction objdump decodes (and the table knows) with InstructionLength.
size_t ExpectSameLengths(const std::vector<uint8_t>& code, const std::string& what) {
  std::vector<uint8_t> padded = code;
  padded.resize(code.size() + 16, 0x90);
  const std::vector<ObjdumpLine> lines = RunObjdump(code, UniqueTempPath("instruction-length.bin").string());
  size_t compared = 0, failures = 0;
  for (const ObjdumpLine& line : lines) {
    // objdump shows trailing bytes it cannot decode as ".byte", and joins a wait (9B) with
    // the floating-point instruction after it; for moving code, the wait is an instruction
    // of its own.
    if (line.Text.find("(bad)") != std::string::npos || line.Text.rfind(".byte", 0) == 0 ||
        code[line.Offset] == 0x9B || IsTestAlias(code, line.Offset) || IsVexForm(code, line.Offset) ||
        line.Offset + line.Length > code.size())
      continue;
    const TInstructionLength ours = InstructionLength(padded.data() + line.Offset);
    if (!ours.Decoded) continue;
    ++compared;
    if (ours.Length != line.Length && failures++ < 20)
      ADD_FAILURE() << what << " at " << line.Offset << ": " << Hex(code, line.Offset, 15) << "ours " << ours.Length
                    << ", objdump " << line.Length << " (" << line.Text << ")";
  }
  EXPECT_EQ(failures, 0u) << what;
  return compared;
}

TEST(InstructionLength, TableOfEncodingsAgreesWithObjdump) {
  std::vector<uint8_t> code;
  for (const std::vector<uint8_t>& encoding : kEncodings) {
    const TInstructionLength length = InstructionLength(encoding.data());
    EXPECT_TRUE(length.Decoded) << Hex(encoding, 0, encoding.size());
    EXPECT_EQ(length.Length, encoding.size()) << Hex(encoding, 0, encoding.size());
    code.insert(code.end(), encoding.begin(), encoding.end());
  }
  EXPECT_EQ(ExpectSameLengths(code, "table"), kEncodings.size());
}

TEST(InstructionLength, UnknownOpcodesCountOneByte) {
  for (std::vector<uint8_t> bytes : {std::vector<uint8_t>{0x0F, 0x04}, {0x0F, 0x38, 0x00, 0xC1}, {0x66, 0x0F, 0xA6}}) {
    bytes.resize(16);
    const TInstructionLength length = InstructionLength(bytes.data());
    EXPECT_FALSE(length.Decoded);
    EXPECT_EQ(length.Length, 1u);
  }
}

TEST(InstructionLength, CodeOfTheWindowsProgramsAgreesWithObjdump) {
  const std::vector<std::string> programs = FindWindowsPrograms(QUILLORY_WIN32_BUILD_DIR);
  if (programs.empty()) GTEST_SKIP() << "no Windows build under " << QUILLORY_WIN32_BUILD_DIR;
  const std::vector<uint8_t> text = ReadTextSection(programs.front());
  ASSERT_FALSE(text.empty());
  EXPECT_GT(ExpectSameLengths(text, programs.front()), text.size() / 8);
}

}  // namespace
