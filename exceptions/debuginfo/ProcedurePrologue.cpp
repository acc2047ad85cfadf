/*
 * Tests a procedure's first bytes, reading them only once they are known readable.
 */
#include "debuginfo/ProcedurePrologue.h"

#include <cstdint>

#include "options/MemoryAccess.h"

bool HasFramePrologue(const void* address) {
  // An address whose three bytes cannot be read answers false instead of faulting.
  if (!IsValidBlockAddr(address, 3)) return false;
  const auto* code = static_cast<const uint8_t*>(address);
  return code[0] == 0x55 && ((code[1] == 0x8B && code[2] == 0xEC) || (code[1] == 0x89 && code[2] == 0xE5));
}

bool StartsWithPushBx(const void* address) {
  return IsValidBlockAddr(address, 1) && *static_cast<const uint8_t*>(address) == 0x53;
}
