#pragma once
#include <windows.h>

#include <cstdint>

class TVeltrixModuleOptions;

// The options that rule the handling of an exception: those of the module that holds the
// exception's address, else of the module that handed the exception over, else of the
// fallback module (this module when another handed it over, the program when this one
// did); the fallback's too when the chosen options ask for the main module's (behaviour
// bit 0x08). Only modules that carry an option block count.
//
// This module's options are its running options, with the changes the program made at
// run time. Another module's are copied from its record; the copy lives until the next
// handling chooses, as a delivery in the background still reads it.
TVeltrixModuleOptions& ChooseOptionsInForce(uintptr_t exceptionAddress, HMODULE handingModule);

// In the development environment itself its own process raised the exception: the
// dialog names the environment and offers to restart it, and DialogOptions 0x40 is off.
void AdaptToDevelopmentEnvironment(TVeltrixModuleOptions& options);
