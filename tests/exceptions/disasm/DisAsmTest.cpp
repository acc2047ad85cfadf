/*
 * Checks the text and length that TDisAsm gives for single instructions. Decode pads the bytes and
 * uses the form without a byte count, and ExpectCases demands both the expected text and a length
 * equal to the case's byte count. Groups cover reference encodings, addressing forms, operand
 * kinds, the FPU and prefixes; encodings the decoder rejects come out as a DB line of the bytes
 * taken. Further tests cut instructions short with the byte-count form, and walk a small code
 * block with every callback set to record its arguments and rewrite operand text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "disasm/DisAsm.h"

namespace {

struct Decoded {
  int Length;
  std::string Text;
};

Decoded Decode(const std::vector<uint8_t>& bytes, TDisAsm& disasm) {
  // Pad to the longest instruction: the plain form may read 15 bytes.
  std::vector<uint8_t> padded(bytes);
  // The NOPs keep any over-read inside the buffer. Because ExpectCases compares the length with
  // the case's own byte count, a decoder that reads into them fails the case.
  padded.resize(bytes.size() + 15, 0x90);
  Decoded result{};
  disasm.Disassemble(padded.data(), result.Length, result.Text);
  return result;
}

Decoded Decode(const std::vector<uint8_t>& bytes) {
  TDisAsm disasm;
  return Decode(bytes, disasm);
}

struct Case {
  std::vector<uint8_t> Bytes;
  const char* Text;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Decoded decoded = Decode(c.Bytes);
    EXPECT_EQ(decoded.Text, c.Text);
    // Catches a decoder that takes a byte too few or runs on into the padding.
    EXPECT_EQ(decoded.Length, static_cast<int>(c.Bytes.size())) << c.Text;
  }
}

TEST(DisAsm, ReferenceInstructions) {
  // Mnemonics are padded to eight columns and hex carries a $ sign. The undefined 0F 04 becomes a
  // DB line of both bytes with length 2.
  ExpectCases({
      {{0xC3}, "ret"},
      {{0x8B, 0x45, 0x08}, "mov     eax, [ebp+$08]"},
      {{0x66, 0xB8, 0x34, 0x12}, "mov     ax, $1234"},
      {{0x0F, 0x04}, "DB      $0F, $04  //"},
      {{0x64, 0xA1, 0x00, 0x00, 0x00, 0x00}, "mov     eax, fs:[$00000000]"},
  });
}

TEST(DisAsm, AddressingForms) {
  // A zero disp8 is still shown ([ebp+$00]). SIB 25 has no base and takes a disp32, SIB 24 has no
  // index, and 67 switches to 16-bit addressing. Here a size word such as dword ptr appears where
  // no register operand gives the size. For 8D 04 49, the SIB byte 49 gives scale 2, index ecx and
  // base ecx.
  ExpectCases({
      {{0x8B, 0x85, 0xF8, 0xFE, 0xFF, 0xFF}, "mov     eax, [ebp-$0108]"},
      {{0x8B, 0x84, 0x88, 0x00, 0x01, 0x00, 0x00}, "mov     eax, [eax+ecx*4+$0100]"},
      {{0x8B, 0x04, 0x85, 0x00, 0x10, 0x40, 0x00}, "mov     eax, [eax*4+$00401000]"},
      {{0xFF, 0x24, 0x25, 0x00, 0x10, 0x40, 0x00}, "jmp     dword ptr [$00401000]"},
      {{0x8B, 0x44, 0x24, 0xFC}, "mov     eax, [esp-$04]"},
      {{0x8B, 0x45, 0x00}, "mov     eax, [ebp+$00]"},
      {{0x8B, 0x0D, 0x78, 0x56, 0x34, 0x12}, "mov     ecx, [$12345678]"},
      {{0x67, 0x8B, 0x42, 0xFE}, "mov     eax, [bp+si-$02]"},
      {{0x67, 0x8B, 0x06, 0x34, 0x12}, "mov     eax, [$1234]"},
      {{0x67, 0xA1, 0x34, 0x12}, "mov     eax, [$1234]"},
      {{0x2E, 0xFF, 0x14, 0x24}, "call    dword ptr cs:[esp]"},
      {{0xC7, 0x45, 0xF8, 0x01, 0x00, 0x00, 0x00}, "mov     dword ptr [ebp-$08], $00000001"},
      {{0x0F, 0xB6, 0x45, 0x08}, "movzx   eax, byte ptr [ebp+$08]"},
      {{0x66, 0x89, 0x08}, "mov     [eax], cx"},
      {{0x8D, 0x04, 0x49}, "lea     eax, [ecx+ecx*2]"},
      {{0xFF, 0x18}, "call    far [eax]"},
  });
}

TEST(DisAsm, OperandKinds) {
  // Sign-extended 8-bit immediates carry + or -. Relative jumps and calls show their displacement,
  // not the target: EB FE is jmp -$02.
  ExpectCases({
      {{0x83, 0xEC, 0x10}, "sub     esp, +$10"},
      {{0x83, 0xE4, 0xF0}, "and     esp, -$10"},
      {{0x6A, 0xFF}, "push    -$01"},
      {{0x68, 0x00, 0x10, 0x40, 0x00}, "push    $00401000"},
      {{0xC2, 0x08, 0x00}, "ret     $0008"},
      {{0xEB, 0xFE}, "jmp     -$02"},
      {{0xE8, 0x10, 0x00, 0x00, 0x00}, "call    +$00000010"},
      {{0x9A, 0x78, 0x56, 0x34, 0x12, 0x1B, 0x00}, "call    $001B:$12345678"},
      {{0xD1, 0xE0}, "shl     eax, 1"},
      {{0xD3, 0x20}, "shl     dword ptr [eax], cl"},
      {{0xF6, 0x40, 0x04, 0x01}, "test    byte ptr [eax+$04], $01"},
      {{0x8C, 0xD8}, "mov     eax, ds"},
      {{0x0F, 0x20, 0xC0}, "mov     eax, cr0"},
      {{0x0F, 0x6F, 0xC1}, "movq    mm0, mm1"},
      {{0x0F, 0x6E, 0x00}, "movd    mm0, dword ptr [eax]"},
      {{0x0F, 0x71, 0xD0, 0x04}, "psrlw   mm0, $04"},
      {{0x98}, "cwde"},
      {{0x66, 0x99}, "cwd"},
      {{0x60}, "pushad"},
      {{0x66, 0xA5}, "movsw"},
      {{0x67, 0xE3, 0x00}, "jcxz    +$00"},
  });
}

TEST(DisAsm, FloatingPointUnit) {
  // D9 08 is D9 with reg field 1 and a memory operand; the decoder renders it as a DB line.
  ExpectCases({
      {{0xDD, 0x1C, 0x24}, "fstp    qword ptr [esp]"},
      {{0xDB, 0x6D, 0xF0}, "fld     tbyte ptr [ebp-$10]"},
      {{0xD9, 0x7D, 0xFE}, "fnstcw  word ptr [ebp-$02]"},
      {{0xD9, 0x30}, "fnstenv [eax]"},
      {{0xDE, 0xC1}, "faddp   st(1), st(0)"},
      {{0xD8, 0xC9}, "fmul    st(0), st(1)"},
      {{0xDC, 0xE9}, "fsub    st(1), st(0)"},
      {{0xD9, 0xC9}, "fxch    st(1)"},
      {{0xDF, 0xE0}, "fnstsw  ax"},
      {{0xD9, 0xE8}, "fld1"},
      {{0xDB, 0xE8}, "fucomi  st(0), st(0)"},
      {{0xD9, 0x08}, "DB      $D9, $08  //"},
  });
}

// Prefixes that are words of their own, and prefixed opcodes of later extensions.
TEST(DisAsm, Prefixes) {
  // Lock and rep are written as words before the mnemonic. Lock before a register form (F0 40), FF
  // with reg field 7, lea with a register operand (8D C0) and 66 0F 6F each become DB lines, and
  // their length equals the bytes listed.
  ExpectCases({
      {{0xF0, 0x0F, 0xC1, 0x01}, "lock xadd [ecx], eax"},
      {{0xF0, 0xFF, 0x00}, "lock inc dword ptr [eax]"},
      {{0xF0, 0x40}, "DB      $F0, $40  //"},
      {{0xF3, 0xA5}, "rep movsd"},
      {{0xF3, 0xA6}, "repe cmpsb"},
      {{0xF2, 0xAE}, "repne scasb"},
      {{0xF3, 0xC3}, "rep ret"},
      {{0xF3, 0x90}, "pause"},
      {{0x66, 0x0F, 0x1F, 0x44, 0x00, 0x00}, "nop     word ptr [eax+eax+$00]"},
      {{0x66, 0x0F, 0x6F}, "DB      $66, $0F, $6F  //"},
      {{0xF3, 0x0F, 0xB8}, "DB      $F3, $0F, $B8  //"},
      {{0x0F, 0x58}, "DB      $0F, $58  //"},
      {{0xFF, 0xFF}, "DB      $FF, $FF  //"},
      {{0x8D, 0xC0}, "DB      $8D, $C0  //"},
  });
}

// A cut-off instruction shows the bytes that were there and no more.
TEST(DisAsm, StopsAtTheEndOfTheBytes) {
  struct Cut {
    std::vector<uint8_t> Bytes;
    const char* Text;
  };
  const std::vector<Cut> cuts = {
      {{0xE8, 0x00, 0x10}, "DB      $E8, $00, $10  //"},
      {{0x66}, "DB      $66  //"},
      {{0x8B, 0x84}, "DB      $8B, $84  //"},
      {{0x0F}, "DB      $0F  //"},
  };
  TDisAsm disasm;
  for (const Cut& cut : cuts) {
    int length = -1;
    std::string text;
    // The byte-count form stays within the bytes given: a cut instruction becomes a DB line of
    // exactly those bytes, with that count as its length.
    disasm.Disassemble(cut.Bytes.data(), cut.Bytes.size(), length, text);
    EXPECT_EQ(text, cut.Text);
    EXPECT_EQ(length, static_cast<int>(cut.Bytes.size()));
  }
  int length = -1;
  std::string text = "x";
  // With no bytes, the length is 0 and the text, set to x beforehand, is cleared.
  disasm.Disassemble(cuts[0].Bytes.data(), 0, length, text);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(text, "");

  // No instruction is longer than 15 bytes, however many prefixes precede it.
  std::vector<uint8_t> prefixes(20, 0x66);
  prefixes.push_back(0x90);
  // With twenty 66 prefixes before a NOP, the decoder stops at 15 bytes and shows them as a DB
  // line.
  const Decoded decoded = Decode(prefixes);
  EXPECT_EQ(decoded.Length, 15);
  EXPECT_EQ(decoded.Text.substr(0, 13), "DB      $66, ");
}

struct Recorded {
  std::vector<std::string> Calls;
};

Recorded* RecordOf(void* userData) { return static_cast<Recorded*>(userData); }

TEST(DisAsm, CallbacksSeeFieldsAndRewriteText) {
  // call rel32; jmp rel8; mov eax, [$00401000]; push imm8; mov [ebx+esi*8-$08], eax
  const std::vector<uint8_t> code = {0xE8, 0x0B, 0x00, 0x00, 0x00, 0x74, 0xFC, 0xA1, 0x00, 0x10,
                                     0x40, 0x00, 0x6A, 0xFF, 0x89, 0x44, 0xF3, 0xF8, 0x90};
  // Callbacks receive absolute addresses, so each expected value is this block's address plus an
  // offset.
  const uintptr_t base = reinterpret_cast<uintptr_t>(code.data());
  Recorded record;
  TDisAsm disasm;
  disasm.UserData = &record;
  disasm.OnCallTarget = [](void* user, uintptr_t field, uintptr_t target, std::string& text) {
    RecordOf(user)->Calls.push_back("call " + std::to_string(field) + " " + std::to_string(target));
    // Assigning replaces the operand text, so the line becomes the mnemonic followed by this text.
    text = "Unit.Proc (Line=12)";
  };
  disasm.OnJumpTarget = [](void* user, uintptr_t field, uintptr_t target, std::string& text) {
    RecordOf(user)->Calls.push_back("jump " + std::to_string(field) + " " + std::to_string(target));
    text += " #Ev @ga %s ^";  // template characters in a callback's text stay as they are
  };
  disasm.OnAddressConstant = [](void* user, uintptr_t field, uint32_t value, std::string& text) {
    RecordOf(user)->Calls.push_back("constant " + std::to_string(field) + " " + std::to_string(value));
    // Text appended here lands inside the memory operand's brackets, and the memory callback then
    // sees it.
    text += "  ; 'Hello %d'";
  };
  disasm.OnImmediate = [](void* user, uintptr_t field, int size, int signedFlag, std::string& text) {
    RecordOf(user)->Calls.push_back("immediate " + std::to_string(field) + " " +
                                    std::to_string(size) + " " + std::to_string(signedFlag));
  };
  disasm.OnMemoryOperand = [](void* user, const TDisAsmMemoryOperand& operand, int size,
                              std::string& text) {
    RecordOf(user)->Calls.push_back("memory " + std::to_string(operand.Base) + " " +
                                    std::to_string(operand.Index) + " " + std::to_string(operand.Scale) +
                                    " " + std::to_string(static_cast<int32_t>(operand.Displacement)) +
                                    " " + std::to_string(size) + " " + text);
  };

  const auto at = [&](size_t offset) { return std::to_string(base + offset); };
  std::vector<std::string> texts;
  size_t offset = 0;
  // Stops before the final NOP at offset 18, so exactly five instructions are decoded.
  while (offset + 1 < code.size()) {
    int length = 0;
    std::string text;
    disasm.Disassemble(code.data() + offset, code.size() - offset, length, text);
    texts.push_back(text);
    offset += length;
  }
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "call    Unit.Proc (Line=12)",
                       "je      -$04 #Ev @ga %s ^",
                       "mov     eax, [$00401000  ; 'Hello %d']",
                       "push    -$01",
                       "mov     [ebx+esi*8-$08], eax",
                   }));
  // The call's rel32 field is at 1 and its target is 5+$0B = 16. The je's disp8 at 6 is -4 from 7,
  // giving 3. A1's field at 8 holds $00401000 = 4198400, with no base or index (-1) and scale 1.
  // The push's imm8 is at 13, size 1, signed. The bytes 44 F3 F8 give base ebx (3), index esi (6),
  // scale 8 and displacement -8.
  EXPECT_EQ(record.Calls, (std::vector<std::string>{
                              "call " + at(1) + " " + at(16),
                              "jump " + at(6) + " " + at(3),
                              "constant " + at(8) + " 4198400",
                              "memory -1 -1 1 4198400 4 [$00401000  ; 'Hello %d']",
                              "immediate " + at(13) + " 1 1",
                              "memory 3 6 8 -8 4 [ebx+esi*8-$08]",
                          }));
  // MemoryOperand keeps the last memory operand decoded, which is that of the final mov.
  EXPECT_EQ(disasm.MemoryOperand().Base, 3);
  EXPECT_EQ(disasm.MemoryOperand().Index, 6);
}

}  // namespace
