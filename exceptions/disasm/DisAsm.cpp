/*
 * Decodes one x86 instruction by expanding template strings from the tables. Plain characters are
 * copied to the output, "#" plus three letters writes an operand, and "@" plus two letters is
 * replaced by a switch's text, which may read further bytes and pull in another table's template.
 * NextByte reads no further than the limit, and the ModR/M and SIB bytes are read once and then
 * cached. Each operand writer can hand its text to an optional callback that rewrites it.
 * Afterwards Finish adds size words and prefixes, or BytesText replaces the whole line with the
 * raw bytes when input ran out or the bytes were invalid.
 */
#include "disasm/DisAsm.h"

#include <cstring>

#include "disasm/DisAsmTables.h"

using namespace disasm_tables;

namespace {

const char* const kRegisters8[8] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
const char* const kRegisters16[8] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char* const kRegisters32[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
const char* const kSegments[6] = {"es", "cs", "ss", "ds", "fs", "gs"};
const char* const kSegmentOverrides[6] = {"es:", "cs:", "ss:", "ds:", "fs:", "gs:"};
// Indexed by the rm field under 16-bit addressing. With mod 0, rm 6 is an absolute address
// instead, which Address16 handles before it looks here.
const char* const kAddresses16[8] = {"bx+si", "bx+di", "bp+si", "bp+di", "si", "di", "bp", "bx"};
// Base and index register numbers of the 16-bit forms, for the memory-operand callback.
const int kBases16[8] = {3, 3, 5, 5, -1, -1, 5, 3};
// Entries of -1 mean there is no index register.
const int kIndexes16[8] = {6, 7, 6, 7, 6, 7, -1, -1};

// Upper-case hexadecimal with at least the given number of digits, as "%0*X" writes it;
// a listing formats several numbers per line, where snprintf weighed.
void AppendHex(std::string& out, uint32_t value, int digits) {
  // Digits are filled from the right of an 8-byte buffer, enough for any 32-bit value. For
  // example, 0x1A with 4 digits writes 'A', then '1', and pads to "001A". The do-while writes one
  // digit even for zero.
  static const char kDigits[] = "0123456789ABCDEF";
  char buffer[8];
  int count = 0;
  do {
    buffer[7 - count++] = kDigits[value & 15];
    value >>= 4;
  } while (value);
  if (digits > count) out.append(static_cast<size_t>(digits - count), '0');
  out.append(buffer + 8 - count, static_cast<size_t>(count));
}

// Any size other than 1 or 2 is taken as 32 bits; for example, 0xF8 at size 1 gives -8.
int64_t SignExtend(uint32_t value, int size) {
  if (size == 1) return static_cast<int8_t>(value);
  if (size == 2) return static_cast<int16_t>(value);
  return static_cast<int32_t>(value);
}

// A signed value as "+$.." or "-$.." with at least the given number of digits.
void AppendSignedHex(std::string& out, int64_t value, int digits) {
  out += value < 0 ? "-$" : "+$";
  // The value is negated in 64 bits, so -0x80000000 still gives the magnitude 80000000. For
  // example, -8 with 2 digits gives "-$08".
  AppendHex(out, static_cast<uint32_t>(value < 0 ? -value : value), digits);
}

// Size 6 gets no word; any size not listed gets "byte ptr ".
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

// The template text still to scan: a switch's text joined to the rest of the template
// it stood in, so that the two may form one token ("@m" gives "@" before "gh...").
class TPendingTemplate {
 public:
  explicit TPendingTemplate(const char* text) : text_(text) {}
  const char* Text() const { return text_; }
  void Advance(size_t count) { text_ += count; }
  // False when the joined text would not fit; the tables stay far below.
  bool Replace(size_t count, const char* front) {
    // The joined text is written into the buffer the current text is not in, so the rest being
    // copied is never overwritten by the copy. Text in a table or in buffer 1 goes to buffer 0.
    char* target = buffers_[text_ >= buffers_[0] && text_ < buffers_[1] ? 1 : 0];
    const size_t frontLength = std::strlen(front);
    const size_t restLength = std::strlen(text_ + count);
    // Uses ">=" so the terminator also fits.
    if (frontLength + restLength >= kCapacity) return false;
    std::memmove(target, front, frontLength);
    // Copies restLength + 1 bytes so that the terminator comes along.
    std::memmove(target + frontLength, text_ + count, restLength + 1);
    text_ = target;
    return true;
  }

 private:
  static constexpr size_t kCapacity = 128;
  const char* text_;
  char buffers_[2][kCapacity];
};

}  // namespace

// Reads at most 15 bytes, as if that many were available.
void TDisAsm::Disassemble(const void* code, int& length, std::string& text) {
  Disassemble(code, kMaxInstructionLength, length, text);
}

void TDisAsm::Disassemble(const void* code, size_t available, int& length, std::string& text) {
  Reset(code, available);
  out_ = &text;
  text.clear();
  // With nothing to read, the result is length 0 and an empty text.
  if (limit_ == 0) {
    length = 0;
    return;
  }
  // Every instruction starts from the one-byte table, indexed by its first byte.
  Expand(kOneByteTemplates[NextByte()]);
  // Lock is only valid with a memory destination; without one the processor faults.
  if (lock_ && memorySize_ == 0) invalid_ = true;
  // Counts every byte read, including prefixes. When input runs out, this equals the limit, and
  // BytesText lists the same bytes.
  length = static_cast<int>(taken_);
  if (truncated_ || invalid_)
    BytesText();
  else
    Finish();
  // The caller's string is detached so that no later call writes into it by accident.
  out_ = nullptr;
}

void TDisAsm::Reset(const void* code, size_t available) {
  code_ = static_cast<const uint8_t*>(code);
  // The limit is the smaller of the available bytes and 15.
  limit_ = available < kMaxInstructionLength ? available : kMaxInstructionLength;
  taken_ = 0;
  truncated_ = invalid_ = false;
  operandSize_ = addressSize_ = 4;
  operandPrefix_ = false;
  segment_ = "";
  lock_ = false;
  repeat_ = 0;
  compareString_ = false;
  // -1 means the byte has not been read yet.
  modrm_ = sib_ = -1;
  memorySize_ = 0;
  registerSizes_ = 0;
  memory_ = TDisAsmMemoryOperand{};
  sizeMarkCount_ = 0;
}

// Reading stops at the limit: the instruction is then shown as its bytes.
uint8_t TDisAsm::NextByte() {
  // Past the limit, it returns 0 and marks the instruction truncated. Callers carry on, but Expand
  // stops at its next pass and the text is replaced by bytes.
  if (taken_ >= limit_) {
    truncated_ = true;
    return 0;
  }
  return code_[taken_++];
}

uint32_t TDisAsm::NextValue(int size) {
  uint32_t value = 0;
  // Little-endian: the bytes 00 10 give 0x1000.
  for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(NextByte()) << (8 * i);
  return value;
}

// The address of the byte at that offset in the caller's buffer, which the callbacks receive as
// the field address.
uintptr_t TDisAsm::AddressOf(size_t offset) const {
  return reinterpret_cast<uintptr_t>(code_) + offset;
}

int TDisAsm::ModRM() {
  // Cached, because a switch and several operands all look at the same ModR/M byte; only the first
  // call consumes it.
  if (modrm_ < 0) modrm_ = NextByte();
  return modrm_;
}

int TDisAsm::Sib() {
  if (sib_ < 0) sib_ = NextByte();
  return sib_;
}

// Scans left to right, writing plain text and operands to the output; a switch's text
// is scanned next, in front of the rest, so it may bring in further templates. An entry
// with no instruction ends the scan.
void TDisAsm::Expand(const char* pattern) {
  // The pending text starts as the table entry and is rebuilt each time a switch is expanded.
  TPendingTemplate pending(pattern);
  while (!truncated_ && !invalid_) {
    const char* at = pending.Text();
    size_t plain = 0;
    while (at[plain] && at[plain] != '#' && at[plain] != '@' && at[plain] != '%') ++plain;
    out_->append(at, plain);
    at += plain;
    pending.Advance(plain);
    if (*at == '\0') return;
    // A "#" needs three letters after it. Otherwise it falls through to the last branch and is
    // copied as a plain character.
    if (*at == '#' && at[1] && at[2] && at[3]) {
      Operand(at[1], at[2], at[3]);
      pending.Advance(4);
    } else if (*at == '@' && at[1] && at[2]) {
      // The three characters "@xy" are replaced by the switch's text, which is scanned on the next
      // pass ahead of the rest of the template.
      if (!pending.Replace(3, Switch(at[1], at[2]))) invalid_ = true;
    } else if (*at == '%' && at[1] == 'c') {
      // "%c" in a template marks bytes that are no instruction.
      invalid_ = true;
    } else {
      *out_ += *at;
      pending.Advance(1);
    }
  }
}

const char* TDisAsm::NextTemplate(const char* const table[256]) {
  const uint8_t byte = NextByte();
  // Once input has run out, it returns an empty template so nothing more is expanded.
  return truncated_ ? "" : table[byte];
}

const char* TDisAsm::Switch(char first, char second) {
  switch (first) {
    case 'c':
      if (second == '2') {
        // A repeat prefix before a two-byte opcode selects a later extension.
        if (repeat_) invalid_ = true;
        // Escapes to the table indexed by the second opcode byte.
        return NextTemplate(kTwoByteTemplates);
      }
      if (second >= 'a' && second <= 'h') {
        const int escape = second - 'a';
        const int modrm = ModRM();
        // Register forms (ModR/M C0 to FF) pick one of 64 entries by the low six bits. Memory
        // forms pick by the reg field.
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
      // Lets a template build a register name: "@eax" expands to "ea" joined with "x", giving
      // "eax", or to "a" plus "x", giving "ax", after an operand-size prefix.
      switchText_[0] = operandSize_ == 4 ? 'e' : second;
      switchText_[1] = operandSize_ == 4 ? second : '\0';
      switchText_[2] = '\0';
      return switchText_;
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
          // A segment override is kept for the memory operand and decoding goes on with the next
          // opcode byte. Prefixes therefore chain, each one reading the following byte.
          segment_ = kSegmentOverrides[i];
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
        // Remembers the prefix so that the 'm' case can reject MMX opcodes that carry it.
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
      switchText_[0] = second;
      switchText_[1] = '\0';
      return switchText_;
    case 'r':
      if (second == 'c') {
        // Marks a compare string instruction so that the F3 prefix is written as "repe" instead of
        // "rep".
        compareString_ = true;
        return "";
      }
      break;
    case 'n':
      if (second == 'p') {
        if (repeat_ == 0xF3) {
          // F3 90 is shown as "pause". The prefix is cleared so that Finish adds no "rep" in
          // front.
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
    // With the operand-size prefix this is 4 bytes, otherwise 8: twice the operand size.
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
    // With a memory operand this is 2 bytes, with a register the operand size.
    case 'y': return memoryForm ? 2 : operandSize_;
  }
  return 0;
}

// Writes one "#" operand; a memory operand leaves a mark for its size word.
void TDisAsm::Operand(char addressing, char type, char extra) {
  // Thanks to the short-circuit, the ModR/M byte is read here only for type 'y', so no other
  // operand consumes a byte it does not use.
  const bool memoryForm = type == 'y' && (ModRM() >> 6) != 3;
  const int size = TypeSize(type, memoryForm);
  if (size == 0) {
    *out_ += "???";
    return;
  }
  switch (addressing) {
    // 'E' allows a register or memory; 'M' allows memory only.
    case 'E': return ModRMOperand(size, true, true);
    case 'M': return ModRMOperand(size, false, true);
    case 'Q':
      if ((ModRM() >> 6) != 3) return MemoryText(size);
      return MmxRegister(ModRM() & 7);
    case 'N':
      // 'N' allows the register form only.
      if ((ModRM() >> 6) != 3) invalid_ = true;
      return MmxRegister(ModRM() & 7);
    case 'P': return MmxRegister(RegField());
  }
  PlainOperand(addressing, size, extra);
}

void TDisAsm::PlainOperand(char addressing, int size, char extra) {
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
      // Marks a 4-byte register operand for Finish.
      registerSizes_ |= 1u << 4;
      *out_ += kPrefixes[addressing == 'C' ? 0 : addressing == 'D' ? 1 : 2];
      *out_ += static_cast<char>('0' + RegField());
      return;
    }
    case 'S':
      // Reg values 6 and 7 name no segment register.
      if (RegField() > 5) {
        invalid_ = true;
        return;
      }
      // Segment registers count as 2-byte register operands.
      registerSizes_ |= 1u << 2;
      *out_ += kSegments[RegField()];
      return;
  }
  *out_ += "???";
}

void TDisAsm::MmxRegister(int number) {
  // MMX registers count as 8-byte register operands, so a qword memory operand next to one gets no
  // size word.
  registerSizes_ |= 1u << 8;
  *out_ += "mm";
  *out_ += static_cast<char>('0' + number);
}

void TDisAsm::RegisterName(int number, int size) {
  // Sets bit n for an n-byte register. Finish compares these bits against the memory operand's
  // size.
  registerSizes_ |= 1u << size;
  switch (size) {
    case 1: *out_ += kRegisters8[number]; return;
    case 2: *out_ += kRegisters16[number]; return;
    case 4: *out_ += kRegisters32[number]; return;
  }
  *out_ += "???";
}

void TDisAsm::ModRMOperand(int size, bool registerAllowed, bool memoryAllowed) {
  const bool registerForm = (ModRM() >> 6) == 3;
  // Invalid when the ModR/M byte has a form this operand does not allow.
  if (registerForm ? !registerAllowed : !memoryAllowed) {
    invalid_ = true;
    return;
  }
  if (registerForm)
    RegisterName(ModRM() & 7, size);
  else
    MemoryText(size);
}

// Hands the text written since `from` to a callback, which may rewrite it.
template <class Callback>
void TDisAsm::Offer(size_t from, Callback callback) {
  // Copies the text from `from` to the end, lets the callback change it, then puts it back. Text
  // before `from` keeps its positions, so earlier size marks stay valid.
  std::string text(*out_, from);
  callback(text);
  out_->replace(from, std::string::npos, text);
}

// The size word's mark, the segment override and the bracketed address; then the
// memory-operand callback.
void TDisAsm::MemoryText(int size) {
  memorySize_ = size;
  memory_ = TDisAsmMemoryOperand{};
  memory_.AddressSize = addressSize_;
  const size_t from = out_->size();
  // At most four marks are recorded; a further memory operand gets no size word.
  if (sizeMarkCount_ < kMostSizeMarks) sizeMarks_[sizeMarkCount_++] = {from, size};
  *out_ += segment_;
  const int mod = ModRM() >> 6;
  const int rm = ModRM() & 7;
  if (addressSize_ == 4)
    Address32(mod, rm);
  else
    Address16(mod, rm);
  // The callback sees the whole operand, including the segment override and brackets.
  if (OnMemoryOperand) Offer(from, [&](std::string& text) { OnMemoryOperand(UserData, memory_, size, text); });
}

void TDisAsm::Address32(int mod, int rm) {
  *out_ += '[';
  // mod 0 with rm 5 means a bare 32-bit address with no register.
  if (mod == 0 && rm == 5) {
    AbsoluteAddress(4);
    *out_ += ']';
    return;
  }
  // rm 4 means a SIB byte follows the ModR/M byte.
  if (rm == 4) {
    const int sib = Sib();
    const int scale = sib >> 6;
    const int index = (sib >> 3) & 7;
    const int base = sib & 7;
    // Base 5 with mod 0 means there is no base register, and a 32-bit address follows the SIB
    // byte.
    const bool noBase = base == 5 && mod == 0;
    if (!noBase) {
      memory_.Base = base;
      *out_ += kRegisters32[base];
    }
    // Index 4 means there is no index register.
    if (index != 4) {
      memory_.Index = index;
      memory_.Scale = 1 << scale;
      if (!noBase) *out_ += '+';
      *out_ += kRegisters32[index];
      if (scale) {
        *out_ += '*';
        *out_ += static_cast<char>('0' + (1 << scale));
      }
    }
    if (noBase) {
      // For example, SIB 0x85 with mod 0 gives scale 4, index eax and no base, which is written
      // "[eax*4+$00401000]". The "+" appears only after an index.
      if (index != 4) *out_ += '+';
      AbsoluteAddress(4);
      *out_ += ']';
      return;
    }
  } else {
    memory_.Base = rm;
    *out_ += kRegisters32[rm];
  }
  // mod 1 adds an 8-bit displacement, mod 2 a 32-bit one.
  if (mod == 1) Displacement(1);
  if (mod == 2) Displacement(4);
  *out_ += ']';
}

void TDisAsm::Address16(int mod, int rm) {
  *out_ += '[';
  // mod 0 with rm 6 means a bare 16-bit address.
  if (mod == 0 && rm == 6) {
    AbsoluteAddress(2);
    *out_ += ']';
    return;
  }
  memory_.Base = kBases16[rm];
  memory_.Index = kIndexes16[rm];
  *out_ += kAddresses16[rm];
  if (mod == 1) Displacement(1);
  if (mod == 2) Displacement(2);
  *out_ += ']';
}

// A signed displacement; a 32-bit one is an address constant with at least 4 digits.
void TDisAsm::Displacement(int size) {
  // The field's offset is taken before reading, so the callback gets the address of the
  // displacement bytes.
  const size_t field = taken_;
  const uint32_t value = NextValue(size);
  memory_.Displacement = static_cast<uint32_t>(SignExtend(value, size));
  const size_t from = out_->size();
  // An 8-bit F8 is written "-$08", giving "[ebp-$08]". A 32-bit displacement gets at least 4
  // digits.
  AppendSignedHex(*out_, SignExtend(value, size), size == 4 ? 4 : size * 2);
  // Only 32-bit displacements go to the callback, and the callback gets the value as read, not
  // sign-extended.
  if (size == 4 && OnAddressConstant)
    Offer(from, [&](std::string& text) { OnAddressConstant(UserData, AddressOf(field), value, text); });
}

void TDisAsm::AbsoluteAddress(int size) {
  const size_t field = taken_;
  const uint32_t value = NextValue(size);
  memory_.Displacement = value;
  const size_t from = out_->size();
  *out_ += '$';
  // Always written unsigned, with 2 digits per byte: 8 digits for a 32-bit address.
  AppendHex(*out_, value, size * 2);
  if (size == 4 && OnAddressConstant)
    Offer(from, [&](std::string& text) { OnAddressConstant(UserData, AddressOf(field), value, text); });
}

void TDisAsm::Immediate(int size, bool isSigned) {
  const size_t field = taken_;
  const uint32_t value = NextValue(size);
  const size_t from = out_->size();
  if (isSigned) {
    AppendSignedHex(*out_, SignExtend(value, size), size * 2);
  } else {
    *out_ += '$';
    AppendHex(*out_, value, size * 2);
  }
  if (OnImmediate)
    Offer(from, [&](std::string& text) { OnImmediate(UserData, AddressOf(field), size, isSigned ? 1 : 0, text); });
}

void TDisAsm::RelativeTarget(int size, char kind) {
  const size_t field = taken_;
  const uint32_t value = NextValue(size);
  const size_t from = out_->size();
  AppendSignedHex(*out_, SignExtend(value, size), size * 2);
  // The target is relative to the end of the field. For example, a call of 5 bytes at A with
  // displacement D gives A + 5 + D.
  const uintptr_t target = AddressOf(taken_) + static_cast<intptr_t>(SignExtend(value, size));
  const TTargetProc callback = kind == 'c' ? OnCallTarget : OnJumpTarget;
  // No callback when input ran out, because the target would come from partial bytes.
  if (callback && !truncated_)
    Offer(from, [&](std::string& text) { callback(UserData, AddressOf(field), target, text); });
}

void TDisAsm::DirectOffset(int size) {
  // The address width follows the address size, while the operand size is given separately.
  memorySize_ = size;
  memory_ = TDisAsmMemoryOperand{};
  memory_.AddressSize = addressSize_;
  const size_t from = out_->size();
  *out_ += segment_;
  *out_ += '[';
  AbsoluteAddress(addressSize_);
  *out_ += ']';
  if (OnMemoryOperand) Offer(from, [&](std::string& text) { OnMemoryOperand(UserData, memory_, size, text); });
}

void TDisAsm::FarPointer() {
  const size_t field = taken_;
  // The offset comes first in the bytes, then the 16-bit selector, but the text shows
  // selector:offset.
  const uint32_t offset = NextValue(operandSize_);
  const uint32_t segment = NextValue(2);
  *out_ += '$';
  AppendHex(*out_, segment, 4);
  *out_ += ':';
  const size_t from = out_->size();
  *out_ += '$';
  AppendHex(*out_, offset, operandSize_ * 2);
  if (operandSize_ == 4 && OnAddressConstant)
    Offer(from, [&](std::string& text) { OnAddressConstant(UserData, AddressOf(field), offset, text); });
}

// Puts in the size words where a register operand of the same size does not make the
// memory operand plain, and the lock and repeat prefixes in front of the mnemonic.
void TDisAsm::Finish() {
  std::string& text = *out_;
  // Size words go in only when no register operand has the memory operand's size. They are
  // inserted from the last mark back, so earlier positions stay valid. Without a memory operand
  // there are no marks, so nothing is inserted.
  if (!((registerSizes_ >> memorySize_) & 1u))
    for (int i = sizeMarkCount_ - 1; i >= 0; --i) text.insert(sizeMarks_[i].Position, SizeWord(sizeMarks_[i].Size));
  if (!lock_ && !repeat_) return;
  std::string prefixes;
  PrefixWords(prefixes);
  const size_t mnemonicEnd = text.find(' ');
  // A mnemonic with no operands just gets the prefixes in front, as in "rep movsd".
  if (mnemonicEnd == std::string::npos) {
    text.insert(0, prefixes);
    return;
  }
  std::string mnemonic = prefixes + text.substr(0, mnemonicEnd);
  // The prefixes and mnemonic are padded to 8 columns, or one blank past them: "lock xadd" becomes
  // "lock xadd " before its operands.
  mnemonic.resize(mnemonic.size() < 8 ? 8 : mnemonic.size() + 1, ' ');
  // Skips the mnemonic's own padding.
  const size_t operands = text.find_first_not_of(' ', mnemonicEnd);
  text = mnemonic + (operands == std::string::npos ? std::string() : text.substr(operands));
}

void TDisAsm::PrefixWords(std::string& words) const {
  if (lock_) words += "lock ";
  if (repeat_ == 0xF2) words += "repne ";
  // "repe" is used only for compare string instructions.
  if (repeat_ == 0xF3) words += compareString_ ? "repe " : "rep ";
}

void TDisAsm::BytesText() {
  std::string& text = *out_;
  // Lists every byte taken, each as two hex digits, and ends the line with "  //".
  text = "DB      ";
  for (size_t i = 0; i < taken_; ++i) {
    text += i ? ", $" : "$";
    AppendHex(text, code_[i], 2);
  }
  text += "  //";
}
