#pragma once

// Template tables of the x86 disassembler (TDisAsm). Every entry is the text of one
// instruction written in the template notation that TDisAsm expands:
//   #XYZ  an operand: addressing letter X, type letter Y, one more character Z
//   @XY   a switch to another table, a prefix, or a text that depends on the sizes; its
//         text is read next, joined to the rest of the entry
//   %c    the bytes taken so far are no instruction of these tables
// Mnemonics are padded with blanks to 8 columns before the first operand.

namespace disasm_tables {

constexpr int kGroupCount = 14;         // groups "@ga" to "@gn"
constexpr int kGroupOperandCount = 4;   // operand tables "@h1" to "@h4"

extern const char* const kOneByteTemplates[256];
extern const char* const kTwoByteTemplates[256];        // after the byte 0F
extern const char* const kGroupTemplates[kGroupCount][8];          // by ModR/M reg field
extern const char* const kGroupOperandTemplates[kGroupOperandCount][8];
extern const char* const kX87MemoryTemplates[8][8];     // escapes D8-DF by reg field
extern const char* const kX87RegisterTemplates[8][64];  // escapes D8-DF by ModR/M C0-FF

}  // namespace disasm_tables
