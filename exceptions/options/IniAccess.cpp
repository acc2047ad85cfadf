/*
 * Reads and writes single keys of an INI file through the Windows profile API after making sure
 * the file can be reached. A bare name is placed in the Windows folder, and EnsureAccessibleFile
 * may redirect it to the profile's Veltrix folder.
 */
#include <windows.h>

#include "options/FileAccess.h"
#include "options/IniAccess.h"

namespace {

bool AccessibleIniFile(std::string& fileName) {
  // Only a name with no "\" or ":" is prefixed; for example, "Veltrix.ini" becomes the Windows
  // folder plus "\Veltrix.ini".
  if (fileName.find_first_of("\\:") == std::string::npos) fileName = GetWindowsFolder() + "\\" + fileName;
  // Write access is probed even for reads, so a file that can only be read also falls back to the
  // profile folder.
  return EnsureAccessibleFile(fileName, false, false);
}

}  // namespace

std::string ReadIniString(const std::string& fileName, const std::string& section, const std::string& key,
                          const std::string& defaultValue) {
  // Works on a copy, so the caller's name is never rewritten by the fallback.
  std::string file = fileName;
  if (!AccessibleIniFile(file)) return defaultValue;
  char buffer[2048] = {};
  const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(), buffer,
                                                sizeof buffer, file.c_str());
  // length excludes the null, and a value too long for the buffer comes back cut.
  return std::string(buffer, length);
}

void WriteIniString(const std::string& fileName, const std::string& section, const std::string& key,
                    const std::string& value) {
  std::string file = fileName;
  // When no location can be reached, the write is dropped without any sign.
  if (AccessibleIniFile(file)) WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str());
}
