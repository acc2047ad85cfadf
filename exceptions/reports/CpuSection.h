#pragma once
#include <cstdint>
#include <string>

class TVeltrixModuleOptions;

// The general registers of the thread at the exception.
struct TCpuRegisters {
  uint32_t Eax = 0, Ebx = 0, Ecx = 0, Edx = 0, Esi = 0, Edi = 0, Esp = 0, Eip = 0;
};

// Sixteen lines, each a stack doubleword (from `stackPointer` up) beside 16 bytes of
// memory (from `address` up) in hexadecimal and as characters; 96 characters a line.
std::string MemoryDumpText(uint32_t stackPointer, const uint8_t (&stack)[64], uint32_t address,
                           const uint8_t (&memory)[256]);

// The CPU section: the registers ("????" when there is no context), then the titles of
// the stack and the memory dump, then the dump (which may be empty).
std::string CPUSectionTextOf(const TVeltrixModuleOptions& options, const TCpuRegisters* registers,
                             const std::string& dump);
