#include "rt/ProcessEnding.h"

// Every program is linked with --wrap for exit (see the quillory_runtime link target): the
// C run-time's start-up code calls it when main returns, Halt and the program through
// std::exit. The end is marked, and what other threads must finish before the destructors
// and the atexit procedures run under the C run-time's exit lock is let finish.

extern "C" {
[[noreturn]] void __real_exit(int code);

[[noreturn]] void __wrap_exit(int code) {
  BeginExit();
  ExitBeginHook();
  __real_exit(code);
}
}
