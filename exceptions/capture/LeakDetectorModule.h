#pragma once

class TModuleTable;

// The leak detector's entry in the program's module table, added right after the
// run-time's own modules so that its tracking manager sees almost every allocation. Its
// start-up reads the switches from the plain header of the module's option data (the
// main program's header when the module's says so) and starts the detector; its
// finaliser, which the exception component moves behind all others but the core
// run-time's, leaves the report to the end of the process.
constexpr const char* kLeakDetectorModule = "ELeaks";
void AddLeakDetectorModule(TModuleTable& modules);
