#pragma once
#include <windows.h>

#include <cstdint>

#include "reports/ReportComposer.h"

class TVeltrixModuleOptions;

// The assembler and CPU sections of the exception at `address`: the disassembly around
// it, the registers of the thread context (null when none was captured), the stack read
// from `stackPointer` and the memory at the address. When the stack unwound before the
// report, `stackPointer` is a copy taken at the raise and `stackAddress` the address it
// was copied from, which the dump names (0: the stack itself).
TMachineSections BuildMachineSections(const TVeltrixModuleOptions& options, uint32_t address, uint32_t stackPointer,
                                      const CONTEXT* context, uint32_t stackAddress = 0);
