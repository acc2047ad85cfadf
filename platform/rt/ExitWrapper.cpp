#include "rt/ProcessEnding.h"
#include "rt/RaisesInFlight.h"

// Every program is linked with --wrap for exit (see the quillory_runtime link target): the
// C run-time's start-up code calls it when main returns, Halt and the program through
// std::exit. The end is marked, then exceptions other threads have in flight land before
// the destructors and the atexit procedures run under the C run-time's exit lock (a fault
// raised later ends the process, see OsExceptions.cpp).

extern "C" {
[[noreturn]] void __real_exit(int code);

[[noreturn]] void __wrap_exit(int code) {
  BeginExit();
  WaitForOtherRaisesInFlight();
  __real_exit(code);
}
}
