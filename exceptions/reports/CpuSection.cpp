/*
 * Formats the CPU part of a report: eight registers in two columns under title text 141, then a
 * header from texts 142 and 143 and a dump pairing 16 stack words with 16 lines of memory bytes.
 * Missing registers print as question marks padded to the width of a hex value.
 */
#include "reports/CpuSection.h"

#include <cstring>

#include "capture/EngineText.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/Format.h"
#include "rt/NumberText.h"

namespace {

// The placeholder is 8 characters wide, like IntToHex(value, 8), so the columns stay aligned
// without registers.
std::string RegisterText(const TCpuRegisters* registers, uint32_t TCpuRegisters::*field) {
  return registers ? IntToHex(registers->*field, 8) : "????    ";
}

}  // namespace

// Each of the 16 lines shows a stack address (4 bytes apart) and its 32-bit value, then a memory
// address (16 bytes apart), 16 hex bytes and their characters, with bytes outside 32..126 shown as
// '.'. The stack value is copied in host byte order.
std::string MemoryDumpText(uint32_t stackPointer, const uint8_t (&stack)[64], uint32_t address,
                           const uint8_t (&memory)[256]) {
  std::string dump;
  dump.reserve(16 * 98);
  for (uint32_t line = 0; line < 16; ++line) {
    uint32_t stackValue;
    std::memcpy(&stackValue, stack + 4 * line, 4);
    dump += Format("%s: %s   %s: ", {IntToHex(stackPointer + 4 * line, 8), IntToHex(stackValue, 8),
                                     IntToHex(address + 16 * line, 8)});
    const uint8_t* bytes = memory + 16 * line;
    for (int i = 0; i < 16; ++i) dump += IntToHex(bytes[i], 2) + " ";
    dump += ' ';
    for (int i = 0; i < 16; ++i) dump += bytes[i] >= 32 && bytes[i] <= 126 ? static_cast<char>(bytes[i]) : '.';
    dump += "\r\n";
  }
  return dump;
}

// The register block comes first; the dump header pads text 142 plus ':' to 21 characters, and the
// 18- and 75-dash lines sit under the two header parts.
std::string CPUSectionTextOf(const TVeltrixModuleOptions& options, const TCpuRegisters* registers,
                             const std::string& dump) {
  const auto reg = [registers](uint32_t TCpuRegisters::*field) { return RegisterText(registers, field); };
  return Format(
      "%s:\r\n-----------------------------\r\n"
      "EAX: %s   EDI: %s\r\nEBX: %s   ESI: %s\r\nECX: %s   ESP: %s\r\nEDX: %s   EIP: %s\r\n\r\n"
      "%s%s:\r\n%s   %s\r\n%s",
      {options.GetExpandedText(141), reg(&TCpuRegisters::Eax), reg(&TCpuRegisters::Edi), reg(&TCpuRegisters::Ebx),
       reg(&TCpuRegisters::Esi), reg(&TCpuRegisters::Ecx), reg(&TCpuRegisters::Esp), reg(&TCpuRegisters::Edx),
       reg(&TCpuRegisters::Eip), PadRight(options.GetExpandedText(142) + ":", 21), options.GetExpandedText(143),
       std::string(18, '-'), std::string(75, '-'), dump});
}
