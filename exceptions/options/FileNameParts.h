#pragma once
#include <string>

// Parts of a Windows file name: the folder ends at the last "\" or ":", the extension
// starts at the last "." after the last "\", "/" or ":".

std::string ExtractFilePath(const std::string& fileName);  // with its final "\"
std::string ExtractFileName(const std::string& fileName);
std::string ExtractFileExt(const std::string& fileName);   // with its "."
std::string ChangeFileExt(const std::string& fileName, const std::string& extension);
