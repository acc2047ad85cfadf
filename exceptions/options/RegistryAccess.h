#pragma once
#include <windows.h>

#include <string>

// A text value of the registry (a leading "\" of the key path is ignored); empty when
// the key or value cannot be read.
std::string ReadRegistryString(HKEY root, const std::string& keyPath, const std::string& valueName);
