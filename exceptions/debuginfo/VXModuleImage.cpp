#include "debuginfo/VXModuleImage.h"

#include <fstream>
#include <iterator>

std::string ChangeFileExt(const std::string& fileName, const std::string& extension) {
  size_t dot = fileName.find_last_of(".\\/:");
  if (dot == std::string::npos || fileName[dot] != '.') return fileName + extension;
  return fileName.substr(0, dot) + extension;
}

bool ReadWholeFile(const std::string& fileName, std::string& content) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file) return false;
  content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}
