#pragma once
#include <cstdint>

#include "capture/VeltrixStackList.h"

// Fills the entry with where the code address lies: module, unit, class, procedure and
// line, from the module's own tables, else its debug-information source, else the
// exported function whose range holds it. Never fails; the kind says how much was found.
void LookupAddressLocation(uint32_t address, uint32_t threadID, TVeltrixStackEntry& entry, bool runningThread,
                           bool errorLine);

// The component's own units, whose frames show the module only. Hiding is off while the
// internal-failure report runs: its call stack is of the component's own code.
bool IsComponentUnit(const std::string& unitName);
void SetComponentUnitsHidden(bool hidden);
