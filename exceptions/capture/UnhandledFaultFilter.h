#pragma once

// The system's last filter, for the faults the run-time does not turn into exceptions: an
// instruction outside the program's own code (a call through a null pointer, a jump into
// memory without execute rights) and codes it has no class for (an illegal instruction).
// Each is reported as the run-time's conversion describes its record; then the thread
// ends, or the program in the main thread, as after any unhandled exception. Anything
// that is no error, or meets the component at work on the thread, goes to the filter that
// was there before. Not in forwarding mode: the program's component has the filter.
void InstallUnhandledFaultFilter();
void RemoveUnhandledFaultFilter();
