#pragma once
#include <cstddef>
#include <cstdint>

// The length of one IA-32 instruction (32-bit code, one-byte and 0F two-byte opcode
// maps), enough to move whole instructions when the first bytes of a routine are
// replaced. Reads at most 15 bytes from `code`.
struct TInstructionLength {
  bool Decoded;   // false: an opcode the table does not know (Length is then 1)
  size_t Length;  // prefixes included
};

TInstructionLength InstructionLength(const uint8_t* code);

// The number of prefix bytes before the opcode.
size_t PrefixCount(const uint8_t* code);
