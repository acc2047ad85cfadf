#pragma once
#include <cstdint>
#include <string>

#include "capture/VeltrixOwningList.h"

// One process of the system; it owns its texts.
struct TVeltrixProcessInfo {
  uint32_t ProcessID = 0;
  std::string FileName;
  std::string Description;
  std::string Version;
  uint32_t PriorityClass = 0;
  uint32_t WorkingSetSize = 0;  // in bytes
  uint32_t ThreadCount = 0;
};

// The system's processes, kept sorted by process id.
class TVeltrixProcessesList : public TVeltrixOwningList<TVeltrixProcessInfo> {};
