#include "disasm/InstructionLength.h"

#include <array>

namespace {

// Per opcode: 0 to 6 bytes follow the opcode; Iz: an immediate of operand size follows
// (4 bytes, 2 with the 66 prefix); Ap: a far pointer (6 bytes, 4 with 66); M: a ModR/M
// byte follows; X: not decodable. Prefix bytes never reach the table.
constexpr uint8_t Iz = 11, Ap = 13, M = 14, X = 15;

// clang-format off
constexpr std::array<uint8_t, 256> kOneByteMap = {
//  0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
    M,  M,  M,  M,  1,  Iz, 0,  0,  M,  M,  M,  M,  1,  Iz, 0,  X,   // 0
    M,  M,  M,  M,  1,  Iz, 0,  0,  M,  M,  M,  M,  1,  Iz, 0,  0,   // 1
    M,  M,  M,  M,  1,  Iz, X,  0,  M,  M,  M,  M,  1,  Iz, X,  0,   // 2
    M,  M,  M,  M,  1,  Iz, X,  0,  M,  M,  M,  M,  1,  Iz, X,  0,   // 3
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   // 4
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   // 5
    0,  0,  M,  M,  X,  X,  X,  X,  Iz, M,  1,  M,  0,  0,  0,  0,   // 6
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,   // 7
    M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,   // 8
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  Ap, 0,  0,  0,  0,  0,   // 9
    4,  4,  4,  4,  0,  0,  0,  0,  1,  Iz, 0,  0,  0,  0,  0,  0,   // A
    1,  1,  1,  1,  1,  1,  1,  1,  Iz, Iz, Iz, Iz, Iz, Iz, Iz, Iz,  // B
    M,  M,  2,  0,  M,  M,  M,  M,  3,  0,  2,  0,  0,  1,  0,  0,   // C
    M,  M,  M,  M,  1,  1,  0,  0,  M,  M,  M,  M,  M,  M,  M,  M,   // D
    1,  1,  1,  1,  1,  1,  1,  1,  Iz, Iz, Ap, 1,  0,  0,  0,  0,   // E
    X,  0,  X,  X,  0,  0,  M,  M,  0,  0,  0,  0,  0,  0,  M,  M,   // F
};

constexpr std::array<uint8_t, 256> kTwoByteMap = {
//  0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
    M,  M,  M,  M,  X,  0,  0,  0,  0,  0,  X,  0,  X,  M,  0,  X,   // 0
    M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,   // 1
    M,  M,  M,  M,  X,  X,  X,  X,  M,  M,  M,  M,  M,  M,  M,  M,   // 2
    0,  0,  0,  0,  0,  0,  X,  0,  X,  X,  X,  X,  X,  X,  X,  X,   // 3
    M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,   // 4
    M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,   // 5
    M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,   // 6
    M,  M,  M,  M,  M,  M,  M,  0,  M,  M,  X,  X,  M,  M,  M,  M,   // 7
    Iz, Iz, Iz, Iz, Iz, Iz, Iz, Iz, Iz, Iz, Iz, Iz, Iz, Iz, Iz, Iz,  // 8
    M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,   // 9
    0,  0,  0,  M,  M,  M,  X,  X,  0,  0,  0,  M,  M,  M,  M,  M,   // A
    M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,   // B
    M,  M,  M,  M,  M,  M,  M,  M,  0,  0,  0,  0,  0,  0,  0,  0,   // C
    M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,   // D
    M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,   // E
    M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,   // F
};
// clang-format on

// One table of nibbles, as the hooking code keeps it: the one-byte map in the low nibble,
// the 0F map in the high nibble.
constexpr std::array<uint8_t, 256> MakeOpcodeTable() {
  std::array<uint8_t, 256> table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(kOneByteMap[i] | kTwoByteMap[i] << 4);
  return table;
}
constexpr std::array<uint8_t, 256> kOpcodeTable = MakeOpcodeTable();

bool IsPrefix(uint8_t byte) {
  switch (byte) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
    case 0x66: case 0x67: case 0xF0: case 0xF2: case 0xF3:
      return true;
    default:
      return false;
  }
}

size_t AddressingBytes(uint8_t modrm, const uint8_t* after, bool addressSize16) {
  const unsigned mod = modrm >> 6, rm = modrm & 7;
  if (addressSize16) {
    if (mod == 0) return rm == 6 ? 2 : 0;
    return mod == 3 ? 0 : mod;
  }
  switch (mod) {
    case 0:
      if (rm == 4) return (after[0] & 7) == 5 ? 5 : 1;
      return rm == 5 ? 4 : 0;
    case 1: return rm == 4 ? 2 : 1;
    case 2: return rm == 4 ? 5 : 4;
    default: return 0;
  }
}

size_t ImmediateBytes(bool twoByte, uint8_t opcode, uint8_t modrm, bool operandSize16) {
  const unsigned reg = (modrm >> 3) & 7;
  if (twoByte) {
    const bool withByte = (opcode >= 0x70 && opcode <= 0x73) || opcode == 0xA4 || opcode == 0xAC || opcode == 0xBA ||
                          opcode == 0xC2 || (opcode >= 0xC4 && opcode <= 0xC6);
    return withByte ? 1 : 0;
  }
  switch (opcode) {
    case 0x6B: case 0x80: case 0x82: case 0x83: case 0xC0: case 0xC1: case 0xC6:
      return 1;
    case 0x69: case 0x81: case 0xC7:
      return operandSize16 ? 2 : 4;
    case 0xF6:
      return reg == 0 ? 1 : 0;
    case 0xF7:
      return reg == 0 ? (operandSize16 ? 2 : 4) : 0;
    default:
      return 0;
  }
}

// Moves to and from control and debug registers (0F 20 to 0F 23) ignore the mod field:
// the operand is always a register, whatever the mod bits say.
bool IsControlRegisterMove(bool twoByte, uint8_t op) { return twoByte && op >= 0x20 && op <= 0x23; }

}  // namespace

size_t PrefixCount(const uint8_t* code) {
  size_t prefixes = 0;
  while (prefixes < 14 && IsPrefix(code[prefixes])) ++prefixes;
  return prefixes;
}

TInstructionLength InstructionLength(const uint8_t* code) {
  size_t prefixes = 0;
  bool operandSize16 = false, addressSize16 = false;
  while (prefixes < 14 && IsPrefix(code[prefixes])) {
    operandSize16 |= code[prefixes] == 0x66;
    addressSize16 |= code[prefixes] == 0x67;
    ++prefixes;
  }
  const uint8_t* opcode = code + prefixes;
  const bool twoByte = opcode[0] == 0x0F;
  const size_t opcodeBytes = twoByte ? 2 : 1;
  const uint8_t op = opcode[opcodeBytes - 1];
  const uint8_t kind = twoByte ? kOpcodeTable[op] >> 4 : kOpcodeTable[op] & 0x0F;
  if (kind == X) return {false, 1};
  size_t length = opcodeBytes;
  if (kind == M && IsControlRegisterMove(twoByte, op)) {
    length += 1;
  } else if (kind == M) {
    const uint8_t modrm = opcode[opcodeBytes];
    length += 1 + AddressingBytes(modrm, opcode + opcodeBytes + 1, addressSize16) +
              ImmediateBytes(twoByte, op, modrm, operandSize16);
  } else if (kind >= 7) {
    length += kind - 7 - (operandSize16 ? 2 : 0);
  } else {
    length += kind;
  }
  return {true, prefixes + length};
}
