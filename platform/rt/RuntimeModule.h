#pragma once

// The core run-time module, the first entry of the program's module table: its
// initialiser installs the run-time's handlers (the std::terminate handler that calls the
// exception procedure, and the conversion of processor faults into exceptions); its
// finaliser, the last of the program, removes them, except when the program ends (Halt):
// they then stay to the process's end.
void InitializeRuntime();
void FinalizeRuntime();
