#include "rt/EndCatchHook.h"

#include <windows.h>

// Every catch block ends through the C++ library's __cxa_end_catch; the program is
// linked with --wrap for it (see the quillory_runtime link target), so the calls of the
// program and of the C++ library's other parts come here first.

TEndCatchHook EndCatchHook = [](const TThrownObject&) {};

extern "C" {
void __real___cxa_end_catch();

void __wrap___cxa_end_catch() {
  if (CatchEndsHandling()) {
    const DWORD lastError = GetLastError();
    EndCatchHook(CaughtObject());
    SetLastError(lastError);
  }
  __real___cxa_end_catch();
}
}
