#pragma once
#include <string>

#include "io/FileStream.h"  // FileExists
// The whole file; empty when it is missing or cannot be read.
std::string ReadFileBytes(const std::string& path);
// Writes the whole file, replacing it; false when that fails.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
