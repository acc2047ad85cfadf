#pragma once
#include "rt/ThrownObject.h"

// Called on the handling thread when a catch block ends the handling of a C++ exception
// (see CatchEndsHandling): not when the block rethrows it or leaves by raising another
// exception, not for exceptions of other languages. The caught object is still alive.
// The default does nothing. It must not let an exception escape; the thread's last-error
// code is kept for it.
using TEndCatchHook = void (*)(const TThrownObject& caught);
extern TEndCatchHook EndCatchHook;
