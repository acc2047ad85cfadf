#include "rt/UnwindTables.h"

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
