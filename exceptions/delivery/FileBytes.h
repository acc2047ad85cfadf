#pragma once
#include <string>

#include "io/FileStream.h"  // FileExists
// The whole file; empty when it is missing or cannot be read.
std::string ReadFileBytes(const std::string& path);
// The whole file into `bytes`; false when it is missing or cannot be read whole.
bool ReadFileBytes(const std::string& path, std::string& bytes);
// Writes the whole file, replacing it; false when that fails.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
