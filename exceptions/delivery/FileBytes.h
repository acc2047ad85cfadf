#pragma once
#include <string>

// Whether the path names an existing file (not a folder).
bool FileExists(const std::string& path);
// The whole file; empty when it is missing or cannot be read.
std::string ReadFileBytes(const std::string& path);
// Writes the whole file, replacing it; false when that fails.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
