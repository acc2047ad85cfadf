#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "capture/VeltrixFunctionsList.h"
#include "capture/VeltrixModulesList.h"

// What the component reads from a module's image and file: its path, version resource,
// kind and exported functions.

// FileDescription of the first translation (kept only when longer than one character)
// and the fixed file version as "a.b.c.d" (empty for 0.0.0.0 or no resource).
void ReadFileVersionInfo(const std::string& fileName, std::string& description, std::string& version);
// Version and description of the main executable.
void MainModuleVersionText(std::string& version, std::string& description);
// The file's size (low 32 bits) from a directory search; 0 when it is not found.
uint32_t GetFileSizeByName(const std::string& fileName);

// Whether the image's file header has the library bit; when the image cannot be read,
// whether the calling code itself lives in a library.
bool ModuleIsDll(HMODULE module);
// Executable, package library (resources "PACKAGEINFO" and "PACKAGEOPTIONS"), other
// library; NotExamined when the headers cannot be read.
TModuleKind ModuleKind(HMODULE module);

// Appends the module's exported functions, sorted by start address; true when at least
// one was added. Each function's size runs to its first return instruction (1 for an
// export below the code start).
bool ReadModuleExports(HMODULE module, TVeltrixFunctionsList& functions);
