#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The memory operand that TDisAsm formatted last. Registers are numbered as in the
// ModR/M byte (eax 0 ... edi 7; with 16-bit addressing bx 3, bp 5, si 6, di 7), -1 for none.
struct TDisAsmMemoryOperand {
  int Base = -1;
  int Index = -1;
  int Scale = 1;              // 1, 2, 4 or 8
  uint32_t Displacement = 0;  // the displacement or absolute address, two's complement
  int AddressSize = 4;        // 4, or 2 after the address-size prefix
};

// Turns one 32-bit x86 instruction into one line of Intel-syntax text, driven by the
// template tables of DisAsmTables.h.
//
// Text conventions: the mnemonic is padded to 8 columns, operands are separated by ", ",
// registers are lower case and numbers are "$" with upper-case hexadecimal digits.
// Immediates have 2 digits per byte; sign-extended immediates and relative targets are
// signed ("+$10", "-$04"); displacements are signed ("[ebp-$08]", "[eax+$0100]" with at
// least 4 digits for a 32-bit one); absolute addresses have 8 digits ("[$0040A1C0]").
// An address from a SIB byte without a base is written index first: "[eax*4+$00401000]".
// A memory operand carries its size word ("dword ptr ") unless a register operand of
// the same size makes it plain; 6-byte pointers have none ("far" marks far calls).
// Lock and repeat prefixes stand before the mnemonic with one blank ("lock xadd",
// "rep movsd", "repe cmpsb", "repne scasb") and the pair is padded like a mnemonic.
// Bytes that are no instruction of the tables come out as "DB      $0F, $0B  //": the
// bytes taken until the decoder saw that, i.e. the prefixes and opcode bytes, with the
// ModR/M byte where it selects the instruction (groups, x87, register-only or
// memory-only operands) and any operand bytes read before it; a lock prefix without a
// memory operand shows the whole instruction. The next instruction starts after them.
class TDisAsm {
 public:
  // Every callback gets UserData first and the operand text, which it may rewrite.
  // Addresses are those of the bytes passed to Disassemble.
  using TTargetProc = void (*)(void* userData, uintptr_t fieldAddress, uintptr_t target,
                               std::string& text);
  using TConstantProc = void (*)(void* userData, uintptr_t fieldAddress, uint32_t value,
                                 std::string& text);
  using TMemoryProc = void (*)(void* userData, const TDisAsmMemoryOperand& operand, int size,
                               std::string& text);
  using TImmediateProc = void (*)(void* userData, uintptr_t fieldAddress, int size,
                                  int signedFlag, std::string& text);

  TTargetProc OnJumpTarget = nullptr;         // relative jumps: the target address
  TTargetProc OnCallTarget = nullptr;         // relative calls: the target address
  TConstantProc OnAddressConstant = nullptr;  // 32-bit addresses and displacements
  TMemoryProc OnMemoryOperand = nullptr;      // after each memory operand
  TImmediateProc OnImmediate = nullptr;       // immediates; signedFlag 1 when signed
  void* UserData = nullptr;

  // Decodes the instruction at code. The caller guarantees that 15 bytes (the longest
  // instruction) can be read there; the second form reads no more than available bytes
  // and shows an instruction cut off by that end as bytes.
  void Disassemble(const void* code, int& length, std::string& text);
  void Disassemble(const void* code, size_t available, int& length, std::string& text);

  // The memory operand of the last instruction, when it had one.
  const TDisAsmMemoryOperand& MemoryOperand() const { return memory_; }

 private:
  static constexpr size_t kMaxInstructionLength = 15;
  static constexpr int kMostSizeMarks = 4;

  // Where a memory operand's size word goes, once all operands are known.
  struct TSizeMark {
    size_t Position;
    int Size;
  };

  void Reset(const void* code, size_t available);
  uint8_t NextByte();
  uint32_t NextValue(int size);
  uintptr_t AddressOf(size_t offset) const;
  int ModRM();
  int Sib();
  int RegField() { return (ModRM() >> 3) & 7; }

  void Expand(const char* pattern);
  const char* Switch(char first, char second);
  const char* NextTemplate(const char* const table[256]);
  void Operand(char addressing, char type, char extra);
  void PlainOperand(char addressing, int size, char extra);
  void MmxRegister(int number);
  int TypeSize(char type, bool memoryForm) const;
  void RegisterName(int number, int size);
  void ModRMOperand(int size, bool registerAllowed, bool memoryAllowed);
  void MemoryText(int size);
  void Address32(int mod, int rm);
  void Address16(int mod, int rm);
  void Displacement(int size);
  void AbsoluteAddress(int size);
  void Immediate(int size, bool isSigned);
  void RelativeTarget(int size, char kind);
  void DirectOffset(int size);
  void FarPointer();
  template <class Callback>
  void Offer(size_t from, Callback callback);
  void Finish();
  void PrefixWords(std::string& words) const;
  void BytesText();

  const uint8_t* code_ = nullptr;
  size_t limit_ = 0;
  size_t taken_ = 0;
  bool truncated_ = false;
  bool invalid_ = false;
  int operandSize_ = 4;
  int addressSize_ = 4;
  bool operandPrefix_ = false;
  const char* segment_ = "";
  bool lock_ = false;
  uint8_t repeat_ = 0;  // F2 or F3 when seen
  bool compareString_ = false;
  int modrm_ = -1;
  int sib_ = -1;
  int memorySize_ = 0;
  unsigned registerSizes_ = 0;  // bit n set: a register operand of n bytes
  TDisAsmMemoryOperand memory_;
  std::string* out_ = nullptr;  // the caller's text, written as the template expands
  TSizeMark sizeMarks_[kMostSizeMarks];
  int sizeMarkCount_ = 0;
  char switchText_[3] = {};  // a switch's text made from its letters
};
