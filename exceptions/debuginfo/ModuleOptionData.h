#pragma once
#include <windows.h>

#include <cstdint>

#include "capture/VeltrixModulesList.h"

// A module's option block: the resource "VXDATA", or the block appended to its file.

bool ModuleHasOptionData(HMODULE module);
// 0 when the module has no option data.
uint16_t ModuleOptionDataVersion(HMODULE module);
// Option data present, of the component's current version or later.
bool ModuleOptionDataCurrent(HMODULE module);

// Reads the record's options, version, date-time, password state and own debug tables
// from the module's option block (the resource form first, then the appended form);
// the options a running instance of another module published replace the stored ones.
// False when the module has no readable block.
bool LoadModuleOptionData(TVeltrixModuleInfo& record, bool refreshing);
