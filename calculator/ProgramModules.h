#pragma once
#include "rt/ModuleTable.h"

// Fills the program's module table in start-up order.
void AddProgramModules(TModuleTable& modules);
