#include "rt/UnwindTables.h"

#include "rt/ProcessEnding.h"

// The unwinder's look-up of the unwind data that covers an address.
struct dwarf_eh_bases {
  void* tbase;
  void* dbase;
  void* func;
};
extern "C" const void* _Unwind_Find_FDE(void* pc, dwarf_eh_bases* bases);

uintptr_t FunctionStartOf(uintptr_t codeAddress) {
  dwarf_eh_bases bases{};
  return _Unwind_Find_FDE(reinterpret_cast<void*>(codeAddress), &bases) ? reinterpret_cast<uintptr_t>(bases.func) : 0;
}

// The C run-time's start-up registers the module's unwind tables and registers their
// removal with atexit, first, so that exit removes them last of all, after the static
// destructors and while other threads still run: a C++ exception raised after that finds
// no handler and ends in abort(). Every program's link wraps the removal (see the
// quillory_runtime link target): once exit has begun, the tables stay until the process
// is gone. A library freed before the process ends still removes its own.
extern "C" {
void* __real___deregister_frame_info(const void* begin);

void* __wrap___deregister_frame_info(const void* begin) {
  if (ExitRunning()) return nullptr;
  return __real___deregister_frame_info(begin);
}
}
