#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

class TVeltrixModulesList;
class TVeltrixStackList;
class TVeltrixModuleOptions;

// The exception as events and the exported receivers of other modules see it: seven
// 4-byte fields, the same in every module built with the component. The object is the
// thrown object itself (its type follows from its class table); the texts and lists
// belong to the module that handles the exception and live as long as the call.
struct TVeltrixExceptionRecord {
  void* ExceptionObject = nullptr;
  uint32_t ExceptionAddress = 0;
  DWORD ThreadID = 0;
  const std::string* ReportText = nullptr;
  TVeltrixModulesList* ModulesList = nullptr;
  TVeltrixStackList* CallStack = nullptr;
  TVeltrixModuleOptions* Options = nullptr;
};
static_assert(sizeof(TVeltrixExceptionRecord) == 28, "other modules read the record field by field");
