#pragma once
#include <windows.h>

#include <cstdint>

#include "reports/ReportComposer.h"

class TVeltrixModuleOptions;

// The assembler and CPU sections of the exception at `address`: the disassembly around
// it, the registers of the thread context (null when none was captured), the stack from
// `stackPointer` and the memory at the address.
TMachineSections BuildMachineSections(const TVeltrixModuleOptions& options, uint32_t address, uint32_t stackPointer,
                                      const CONTEXT* context);
