#pragma once
#include <cstdint>

#include "io/MemoryStream.h"

// A read-only stream laid over memory the program does not own (a module's loaded image,
// a locked resource). Any offset can be reached; the guarded read reads only what is
// readable.
class THModuleStream : public TCustomMemoryStream {
 public:
  explicit THModuleStream(const void* memory) { SetPointer(const_cast<void*>(memory), 2147483647); }

  // Reads `count` bytes at the position when all of them are readable; false (nothing
  // read, the position kept) otherwise.
  bool GuardedRead(void* buffer, int32_t count);
};
