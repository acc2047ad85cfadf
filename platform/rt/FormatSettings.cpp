#include "rt/FormatSettings.h"

#include "rt/RemadeAfterExit.h"

namespace {

// Made at start-up, before the other static objects (any of which may format text), so
// that no later first use registers a destructor with atexit (exit may hold that lock);
// the leak report at the very end formats with the settings made afresh.
[[gnu::init_priority(102)]] TFormatSettings settings;
const TRemadeAfterExit settingsRemade(settings);

}  // namespace

TFormatSettings& FormatSettings() { return settings; }
