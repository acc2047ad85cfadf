#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "capture/VXDebugInfoSource.h"
#include "capture/VeltrixFunctionsList.h"
#include "options/VeltrixModuleOptions.h"
#include "capture/VeltrixOwningList.h"
#include "io/MemoryStream.h"
#include "rt/DateTime.h"

// What a module kind byte says.
enum class TModuleKind : uint8_t { NotExamined = 0, Executable = 1, PackageLibrary = 2, OtherLibrary = 3 };

// One module of the process. It owns its texts, its exported functions, its options
// object, its own debug records and its debug-information source.
struct TVeltrixModuleInfo {
  uint32_t Handle = 0;  // the load address
  std::string FileName;
  std::string Description;
  std::string Version;  // empty for 0.0.0.0 or no version resource
  uint32_t FileSize = 0;
  TVeltrixFunctionsList Functions;  // empty for the main executable
  TModuleKind Kind = TModuleKind::NotExamined;
  uint16_t OptionDataVersion = 0;
  TDateTime OptionDataDateTime = 0;
  std::unique_ptr<TVeltrixModuleOptions> Options;
  std::unique_ptr<TCustomMemoryStream> OwnDebugRecords;
  std::unique_ptr<TVXDebugInfoSource> DebugInfoSource;
  TDateTime FileDateTime = 0;  // notices a module file replaced on disk
  std::string Password;        // opened the module's enciphered data
  bool DataReadable = true;    // the enciphered check value opened with the password
};

class TVeltrixModulesList : public TVeltrixOwningList<TVeltrixModuleInfo> {};
