/*
 * Splits Windows file names by searching from the end. The name starts after the last "\" or ":",
 * and the extension starts at the last "." only when no separator follows it.
 */
#include "options/FileNameParts.h"

namespace {

size_t NameStart(const std::string& fileName) {
  const size_t delimiter = fileName.find_last_of("\\:");
  return delimiter == std::string::npos ? 0 : delimiter + 1;
}

size_t ExtensionStart(const std::string& fileName) {
  const size_t dot = fileName.find_last_of(".\\/:");
  // Example: "x.tar.gz" gives ".gz". In "C:\a.b\file" the last match is "\", so there is no
  // extension and the end of the string is returned.
  return dot != std::string::npos && fileName[dot] == '.' ? dot : fileName.size();
}

}  // namespace

std::string ExtractFilePath(const std::string& fileName) { return fileName.substr(0, NameStart(fileName)); }
std::string ExtractFileName(const std::string& fileName) { return fileName.substr(NameStart(fileName)); }
std::string ExtractFileExt(const std::string& fileName) { return fileName.substr(ExtensionStart(fileName)); }
std::string ChangeFileExt(const std::string& fileName, const std::string& extension) {
  // ChangeFileExt("a.txt", ".log") gives "a.log". Without an extension, the new one is simply
  // appended.
  return fileName.substr(0, ExtensionStart(fileName)) + extension;
}
