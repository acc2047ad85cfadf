#pragma once
#include <cstdint>
#include <string>

#include "capture/VeltrixOwningList.h"

// One exported function of a module; it owns its name.
struct TVeltrixFunctionInfo {
  std::string Name;
  uint32_t Address = 0;  // start address
  uint32_t Size = 0;     // in bytes
};

// A module's exported functions, kept sorted by start address.
class TVeltrixFunctionsList : public TVeltrixOwningList<TVeltrixFunctionInfo> {};
