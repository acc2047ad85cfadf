#pragma once
#include <windows.h>

#include <cstdint>

#include "capture/VeltrixModulesList.h"

// The component's registry of the process's modules: one record for every module that an
// address, an enumeration or start-up brought to its attention.
//
// Records of modules found unloaded, and lightly registered records that are replaced,
// leave the registry but are kept until the registry is freed: call stacks built before
// may still point to them.

void CreateModulesRegistry();
void FreeModulesRegistry();
// Null before CreateModulesRegistry and after FreeModulesRegistry.
TVeltrixModulesList* ModulesRegistry();

// The module's record, registering the module on first sight; a record made during an
// enumeration (kind NotExamined) is completed by registering the module again. Null for
// handle 0, before the registry exists or when registration fails.
TVeltrixModuleInfo* ModuleRecordByHandle(HMODULE module);
// The record of the module whose image holds the address; null when no module does.
TVeltrixModuleInfo* ModuleRecordByAddress(uint32_t address);
// The loaded module whose image holds the address; null when none does.
HMODULE ModuleOfAddress(uint32_t address);

// Appends a record for the module; false when the handle is not a loaded module.
bool RegisterModule(HMODULE module);
// Drops the records of modules whose file was replaced on disk since they were registered:
// their debug data and options no longer describe the module.
void RetireReplacedModules();
// Drops the records of unloaded modules, registers every loaded module not yet known
// (lightly: no exports, kind or debug data) and sorts the list by module handle.
void RefreshModulesList();
