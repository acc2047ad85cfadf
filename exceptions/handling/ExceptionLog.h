#pragma once
#include <string>

#include "rt/DateTime.h"

class TModuleTable;
class TVeltrixModuleOptions;

// The component's main module: its start-up installs the capture (replaced run-time
// hooks, import entries, the application object's handlers, the thread registry with the
// main thread) when this module carries an option block, and its shut-down undoes it.
// Both run as guarded steps: a failure goes to the internal-failure report and never
// stops the program. Shut-down leaves the main module's options in the temporary ".bin"
// file named after the process and the module, for a late report; it is deleted when the
// process ends.
void ExceptionLogInit();
void ExceptionLogDone();

// The module table's entries of the component, in start-up order: "ECore" (the
// development-environment test), "EHook" (the code-hooking lists; its shut-down restores
// every patched entry, after the main module's), "ESockets" (WinSock, started for the
// senders and cleaned up after the main module has waited for them) and "ExceptionLog"
// (the main module, last). Each acts only on the first start-up and the matching last shut-down.
void AddComponentModules(TModuleTable& modules);

// What start-up noted: the working directory (restarts start there) and the time.
std::string StartupDirectory();
TDateTime StartupTime();

// The options this module's component runs with, for the program to read and change: a
// change is published to the process's other modules and switches the watchdog. Raises
// EAssertionFailed when this module's component was never activated (no option block).
TVeltrixModuleOptions* CurrentVeltrixLogOptions();
