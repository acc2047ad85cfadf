#pragma once
#include <windows.h>

#include "capture/LeakDetector.h"

// The leak detector's callbacks as start-up hands them over. The leak report comes after
// the component has shut down and the program's static objects are destroyed, so before
// the first leak the engine state the report needs is made afresh: the module registry
// with this module's record and its options reloaded from the file shut-down left, the
// running module's options and their shared block; after the last leak that state is
// freed again. The clean-up deletes the options file. Leaks, overruns and double frees are
// placed through the address lookup.
TLeakCallbacks LateLeakReportCallbacks(HMODULE module);
