/*
 * Reads from a module stream only after checking that every requested byte is readable.
 */
#include "debuginfo/HModuleStream.h"

#include "options/MemoryAccess.h"

bool THModuleStream::GuardedRead(void* buffer, int32_t count) {
  if (count < 0 || !IsValidBlockAddr(Memory() + position_, static_cast<size_t>(count))) return false;
  return Read(buffer, count) == count;
}
