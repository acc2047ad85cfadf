#pragma once
#include <cstdint>
#include <string>

#include "capture/VeltrixModulesList.h"
#include "capture/VeltrixOwningList.h"

// How much a call-stack entry knows about its address.
enum class TStackEntryKind : uint8_t { Nothing = 0, ModuleOnly = 1, ProcedureOnly = 2, UnitKnown = 3, LineKnown = 4 };

// One call-stack entry: where a code address lies. The texts hold at most 64 characters
// (the lookup cuts them). It owns only its texts; the module record belongs to the
// modules list, or to the stack list for entries made without a lookup.
struct TVeltrixStackEntry {
  TStackEntryKind EntryKind = TStackEntryKind::Nothing;
  TVeltrixModuleInfo* ModuleInfo = nullptr;
  uint32_t ThreadID = 0;  // the thread whose stack gave the entry
  bool RunningThreadFlag = false;  // from a live stack, not from the stack kept at thread creation
  bool ErrorLineFlag = false;      // the exception address itself
  bool LeakEntryFlag = false;      // the leak detector's fields below are filled
  std::string LeakBlockType;
  uint32_t LeakSize = 0;
  uint32_t LeakCount = 0;
  uint32_t Address = 0;
  std::string UnitName;
  std::string ClassName;
  std::string ProcedureName;
  int32_t LineNumber = 0;  // 0: no line
  int32_t LineOffset = 0;  // lines below the first line of the procedure
};

class TVeltrixStackList : public TVeltrixOwningList<TVeltrixStackEntry> {
 public:
  // The bare module records of entries made without a lookup; they live as long as the list.
  TVeltrixModulesList BareModules;
};
