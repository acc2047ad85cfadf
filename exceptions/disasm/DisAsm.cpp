#include "disasm/DisAsm.h"

#include <cstdio>

#include "disasm/DisAsmTables.h"

using namespace disasm_tables;

namespace {

const char* const kRegisters8[8] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
const char* const kRegisters16[8] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char* const kRegisters32[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
const char* const kSegments[6] = {"es", "cs", "ss", "ds", "fs", "gs"};
const char* const kAddresses16[8] = {"bx+si", "bx+di", "bp+si", "bp+di", "si", "di", "bp", "bx"};
// Base and index register numbers of the 16-bit forms, for the memory-operand callback.
const int kBases16[8] = {3, 3, 5, 5, -1, -1, 5, 3};
const int kIndexes16[8] = {6, 7, 6, 7, 6, 7, -1, -1};

std::string Hex(uint32_t value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, static_cast<unsigned>(value));
  return buffer;
}

int64_t SignExtend(uint32_t value, int size) {
  if (size == 1) return static_cast<int8_t>(value);
  if (size == 2) return static_cast<int16_t>(value);
  return static_cast<int32_t>(value);
}

// A signed value as "+$.." or "-$.." with at least the given number of digits.
std::string SignedHex(int64_t value, int digits) {
  const uint32_t magnitude = static_cast<uint32_t>(value < 0 ? -value : value);
  return std::string(value < 0 ? "-$" : "+$") + Hex(magnitude, digits);
}

// Finished operand text is wrapped in "^" + count blocks so that the expansion and
// the final pass copy it as it is: a callback's text may hold any character.
std::string Protect(const std::string& text) {
  std::string result;
  for (size_t at = 0; at < text.size(); at += 255) {
    const std::string chunk = text.substr(at, 255);
    result += '^';
    result += static_cast<char>(chunk.size());
    result += chunk;
  }
  return result;
}

const char* SizeWord(int size) {
  switch (size) {
    case 1: return "byte ptr ";
    case 2: return "word ptr ";
    case 4: return "dword ptr ";
    case 6: return "";
    case 8: return "qword ptr ";
    case 10: return "tbyte ptr ";
    default: return "byte ptr ";
  }
}

}  // namespace

void TDisAsm::Disassemble(const void* code, int& length, std::string& text) {
  Disassemble(code, kMaxInstructionLength, length, text);
}

void TDisAsm::Disassemble(const void* code, size_t available, int& length, std::string& text) {
  Reset(code, available);
  if (limit_ == 0) {
    length = 0;
    text.clear();
    return;
  }
  text = kOneByteTemplates[NextByte()];
  Expand(text);
  // Lock is only valid with a memory destination; without one the processor faults.
  if (lock_ && memorySize_ == 0) invalid_ = true;
  length = static_cast<int>(taken_);
  text = (truncated_ || invalid_) ? BytesText() : Finish(text);
}

void TDisAsm::Reset(const void* code, size_t available) {
  code_ = static_cast<const uint8_t*>(code);
  limit_ = available < kMaxInstructionLength ? available : kMaxInstructionLength;
  taken_ = 0;
  truncated_ = invalid_ = false;
  operandSize_ = addressSize_ = 4;
  operandPrefix_ = false;
  segment_.clear();
  lock_ = false;
  repeat_ = 0;
  compareString_ = false;
  modrm_ = sib_ = -1;
  memorySize_ = 0;
  registerSizes_ = 0;
  memory_ = TDisAsmMemoryOperand{};
}

// Reading stops at the limit: the instruction is then shown as its bytes.
uint8_t TDisAsm::NextByte() {
  if (taken_ >= limit_) {
    truncated_ = true;
    return 0;
  }
  return code_[taken_++];
}

uint32_t TDisAsm::NextValue(int size) {
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(NextByte()) << (8 * i);
  return value;
}

uintptr_t TDisAsm::AddressOf(size_t offset) const {
  return reinterpret_cast<uintptr_t>(code_) + offset;
}

int TDisAsm::ModRM() {
  if (modrm_ < 0) modrm_ = NextByte();
  return modrm_;
}

int TDisAsm::Sib() {
  if (sib_ < 0) sib_ = NextByte();
  return sib_;
}

// Scans left to right; after each replacement the scan goes on at the same place, so a
// switch may bring in further templates. An entry with no instruction ends the scan.
void TDisAsm::Expand(std::string& text) {
  size_t at = 0;
  while (at < text.size() && !truncated_ && !invalid_) {
    const char c = text[at];
    if (c == '#' && at + 3 < text.size()) {
      text.replace(at, 4, Operand(text[at + 1], text[at + 2], text[at + 3]));
    } else if (c == '@' && at + 2 < text.size()) {
      text.replace(at, 3, Switch(text[at + 1], text[at + 2]));
    } else if (c == '^' && at + 1 < text.size()) {
      at += 2 + static_cast<uint8_t>(text[at + 1]);
    } else if (c == '%' && at + 1 < text.size() && text[at + 1] == 'c') {
      invalid_ = true;
    } else {
      ++at;
    }
  }
}

std::string TDisAsm::NextTemplate(const char* const table[256]) {
  const uint8_t byte = NextByte();
  return truncated_ ? std::string() : table[byte];
}

std::string TDisAsm::Switch(char first, char second) {
  switch (first) {
    case 'c':
      if (second == '2') {
        // A repeat prefix before a two-byte opcode selects a later extension.
        if (repeat_) invalid_ = true;
        return NextTemplate(kTwoByteTemplates);
      }
      if (second >= 'a' && second <= 'h') {
        const int escape = second - 'a';
        const int modrm = ModRM();
        return modrm >= 0xC0 ? kX87RegisterTemplates[escape][modrm - 0xC0]
                             : kX87MemoryTemplates[escape][(modrm >> 3) & 7];
      }
      break;
    case 'g':
      if (second >= 'a' && second < 'a' + kGroupCount) return kGroupTemplates[second - 'a'][RegField()];
      break;
    case 'h':
      if (second >= '1' && second < '1' + kGroupOperandCount)
        return kGroupOperandTemplates[second - '1'][RegField()];
      break;
    case 'e':
      return operandSize_ == 4 ? std::string{'e', second} : std::string{second};
    case 'j':
      if (second == 'c') return addressSize_ == 4 ? "jecxz   " : "jcxz    ";
      break;
    case 'o':
      switch (second) {
        case '1': return operandSize_ == 4 ? "cwde" : "cbw";
        case '2': return operandSize_ == 4 ? "w" : "b";
        case '4': return operandSize_ == 4 ? "d" : "w";
        case '8': return operandSize_ == 4 ? "q" : "d";
        case 'd': return operandSize_ == 4 ? "d" : "";
      }
      break;
    case 'p': {
      static const char kSegmentLetters[] = "ecsdfg";
      for (int i = 0; i < 6; ++i) {
        if (second == kSegmentLetters[i]) {
          segment_ = std::string(kSegments[i]) + ":";
          return NextTemplate(kOneByteTemplates);
        }
      }
      if (second == 'l') lock_ = true;
      else if (second == 'n') repeat_ = 0xF2;
      else if (second == 'r') repeat_ = 0xF3;
      else break;
      return NextTemplate(kOneByteTemplates);
    }
    case 's':
      if (second == 'o') {
        operandSize_ = 2;
        operandPrefix_ = true;
      } else if (second == 'a') {
        addressSize_ = 2;
      } else {
        break;
      }
      return NextTemplate(kOneByteTemplates);
    case 'm':
      // MMX opcodes with an operand-size or repeat prefix belong to later extensions.
      if (operandPrefix_ || repeat_) invalid_ = true;
      return std::string{second};
    case 'r':
      if (second == 'c') {
        compareString_ = true;
        return "";
      }
      break;
    case 'n':
      if (second == 'p') {
        if (repeat_ == 0xF3) {
          repeat_ = 0;
          return "pause";
        }
        return "nop";
      }
      break;
  }
  return "???";
}

int TDisAsm::TypeSize(char type, bool memoryForm) const {
  switch (type) {
    case 'a': return operandSize_ == 2 ? 4 : 8;
    case 'b': return 1;
    case 'c': return operandSize_ == 2 ? 1 : 2;
    case 'd': return 4;
    case 'p': return operandSize_ + 2;  // a far pointer: offset of the operand size, selector
    case 'q': return 8;
    case 's': return 6;
    case 't': return 10;
    case 'v': return operandSize_;
    case 'w': return 2;
    case 'y': return memoryForm ? 2 : operandSize_;
  }
  return 0;
}

// Expands one "#" operand. Finished text comes back protected; a memory operand comes
// with its size marker in front.
std::string TDisAsm::Operand(char addressing, char type, char extra) {
  const bool memoryForm = type == 'y' && (ModRM() >> 6) != 3;
  const int size = TypeSize(type, memoryForm);
  if (size == 0) return Protect("???");
  switch (addressing) {
    case 'E': return ModRMOperand(size, true, true);
    case 'M': return ModRMOperand(size, false, true);
    case 'Q':
      if ((ModRM() >> 6) != 3) return MemoryText(size);
      return Protect(MmxRegister(ModRM() & 7));
    case 'N':
      if ((ModRM() >> 6) != 3) invalid_ = true;
      return Protect(MmxRegister(ModRM() & 7));
    case 'P': return Protect(MmxRegister(RegField()));
  }
  return Protect(PlainOperand(addressing, size, extra));
}

std::string TDisAsm::PlainOperand(char addressing, int size, char extra) {
  switch (addressing) {
    case 'R': return RegisterName(ModRM() & 7, size);
    case 'G': return RegisterName(RegField(), size);
    case 'I': return Immediate(size, false);
    case 'H': return Immediate(size, true);
    case 'J': return RelativeTarget(size, extra);
    case 'O': return DirectOffset(size);
    case 'A': return FarPointer();
    case 'C':
    case 'D':
    case 'T': {
      static const char* const kPrefixes[] = {"cr", "dr", "tr"};
      registerSizes_ |= 1u << 4;
      return kPrefixes[addressing == 'C' ? 0 : addressing == 'D' ? 1 : 2] + std::to_string(RegField());
    }
    case 'S':
      if (RegField() > 5) {
        invalid_ = true;
        return "";
      }
      registerSizes_ |= 1u << 2;
      return kSegments[RegField()];
  }
  return "???";
}

std::string TDisAsm::MmxRegister(int number) {
  registerSizes_ |= 1u << 8;
  return "mm" + std::to_string(number);
}

std::string TDisAsm::RegisterName(int number, int size) {
  registerSizes_ |= 1u << size;
  switch (size) {
    case 1: return kRegisters8[number];
    case 2: return kRegisters16[number];
    case 4: return kRegisters32[number];
  }
  return "???";
}

std::string TDisAsm::ModRMOperand(int size, bool registerAllowed, bool memoryAllowed) {
  const bool registerForm = (ModRM() >> 6) == 3;
  if (registerForm ? !registerAllowed : !memoryAllowed) {
    invalid_ = true;
    return "";
  }
  return registerForm ? Protect(RegisterName(ModRM() & 7, size)) : MemoryText(size);
}

// The size marker, the segment override and the bracketed address; then the
// memory-operand callback.
std::string TDisAsm::MemoryText(int size) {
  memorySize_ = size;
  memory_ = TDisAsmMemoryOperand{};
  memory_.AddressSize = addressSize_;
  const int mod = ModRM() >> 6;
  const int rm = ModRM() & 7;
  std::string text = segment_ + (addressSize_ == 4 ? Address32(mod, rm) : Address16(mod, rm));
  if (OnMemoryOperand) OnMemoryOperand(UserData, memory_, size, text);
  return std::string("%s") + static_cast<char>(size) + Protect(text);
}

std::string TDisAsm::Address32(int mod, int rm) {
  if (mod == 0 && rm == 5) return "[" + AbsoluteAddress(4) + "]";
  std::string inside;
  if (rm == 4) {
    const int sib = Sib();
    const int scale = sib >> 6;
    const int index = (sib >> 3) & 7;
    const int base = sib & 7;
    if (!(base == 5 && mod == 0)) {
      memory_.Base = base;
      inside = kRegisters32[base];
    }
    if (index != 4) {
      memory_.Index = index;
      memory_.Scale = 1 << scale;
      if (!inside.empty()) inside += "+";
      inside += kRegisters32[index];
      if (scale) inside += "*" + std::to_string(1 << scale);
    }
    if (base == 5 && mod == 0) {
      const std::string address = AbsoluteAddress(4);
      return "[" + (inside.empty() ? address : inside + "+" + address) + "]";
    }
  } else {
    memory_.Base = rm;
    inside = kRegisters32[rm];
  }
  if (mod == 1) inside += Displacement(1);
  if (mod == 2) inside += Displacement(4);
  return "[" + inside + "]";
}

std::string TDisAsm::Address16(int mod, int rm) {
  if (mod == 0 && rm == 6) return "[" + AbsoluteAddress(2) + "]";
  memory_.Base = kBases16[rm];
  memory_.Index = kIndexes16[rm];
  std::string inside = kAddresses16[rm];
  if (mod == 1) inside += Displacement(1);
  if (mod == 2) inside += Displacement(2);
  return "[" + inside + "]";
}

// A signed displacement; a 32-bit one is an address constant with at least 4 digits.
std::string TDisAsm::Displacement(int size) {
  const size_t field = taken_;
  const uint32_t value = NextValue(size);
  memory_.Displacement = static_cast<uint32_t>(SignExtend(value, size));
  std::string text = SignedHex(SignExtend(value, size), size == 4 ? 4 : size * 2);
  if (size == 4 && OnAddressConstant) OnAddressConstant(UserData, AddressOf(field), value, text);
  return text;
}

std::string TDisAsm::AbsoluteAddress(int size) {
  const size_t field = taken_;
  const uint32_t value = NextValue(size);
  memory_.Displacement = value;
  std::string text = "$" + Hex(value, size * 2);
  if (size == 4 && OnAddressConstant) OnAddressConstant(UserData, AddressOf(field), value, text);
  return text;
}

std::string TDisAsm::Immediate(int size, bool isSigned) {
  const size_t field = taken_;
  const uint32_t value = NextValue(size);
  std::string text = isSigned ? SignedHex(SignExtend(value, size), size * 2) : "$" + Hex(value, size * 2);
  if (OnImmediate) OnImmediate(UserData, AddressOf(field), size, isSigned ? 1 : 0, text);
  return text;
}

std::string TDisAsm::RelativeTarget(int size, char kind) {
  const size_t field = taken_;
  const uint32_t value = NextValue(size);
  std::string text = SignedHex(SignExtend(value, size), size * 2);
  const uintptr_t target = AddressOf(taken_) + static_cast<intptr_t>(SignExtend(value, size));
  const TTargetProc callback = kind == 'c' ? OnCallTarget : OnJumpTarget;
  if (callback && !truncated_) callback(UserData, AddressOf(field), target, text);
  return text;
}

std::string TDisAsm::DirectOffset(int size) {
  memorySize_ = size;
  memory_ = TDisAsmMemoryOperand{};
  memory_.AddressSize = addressSize_;
  std::string text = segment_ + "[" + AbsoluteAddress(addressSize_) + "]";
  if (OnMemoryOperand) OnMemoryOperand(UserData, memory_, size, text);
  return text;
}

std::string TDisAsm::FarPointer() {
  const size_t field = taken_;
  const uint32_t offset = NextValue(operandSize_);
  const uint32_t segment = NextValue(2);
  std::string offsetText = "$" + Hex(offset, operandSize_ * 2);
  if (operandSize_ == 4 && OnAddressConstant)
    OnAddressConstant(UserData, AddressOf(field), offset, offsetText);
  return "$" + Hex(segment, 4) + ":" + offsetText;
}

// Resolves the size markers, drops the protection blocks and puts the lock and repeat
// prefixes in front of the mnemonic.
std::string TDisAsm::Finish(const std::string& text) const {
  const bool plain = (registerSizes_ >> memorySize_) & 1u;
  std::string result;
  for (size_t at = 0; at < text.size();) {
    if (text[at] == '^' && at + 1 < text.size()) {
      const size_t count = static_cast<uint8_t>(text[at + 1]);
      result.append(text, at + 2, count);
      at += 2 + count;
    } else if (text[at] == '%' && at + 2 < text.size() && text[at + 1] == 's') {
      if (!plain) result += SizeWord(static_cast<uint8_t>(text[at + 2]));
      at += 3;
    } else {
      result += text[at++];
    }
  }
  const std::string prefixes = PrefixWords();
  if (prefixes.empty()) return result;
  const size_t mnemonicEnd = result.find(' ');
  if (mnemonicEnd == std::string::npos) return prefixes + result;
  std::string mnemonic = prefixes + result.substr(0, mnemonicEnd);
  mnemonic.resize(mnemonic.size() < 8 ? 8 : mnemonic.size() + 1, ' ');
  return mnemonic + result.substr(result.find_first_not_of(' ', mnemonicEnd));
}

std::string TDisAsm::PrefixWords() const {
  std::string words = lock_ ? "lock " : "";
  if (repeat_ == 0xF2) words += "repne ";
  if (repeat_ == 0xF3) words += compareString_ ? "repe " : "rep ";
  return words;
}

std::string TDisAsm::BytesText() const {
  std::string text = "DB      ";
  for (size_t i = 0; i < taken_; ++i) text += (i ? ", $" : "$") + Hex(code_[i], 2);
  return text + "  //";
}
