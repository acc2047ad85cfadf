#pragma once
#include <string>

// The component's own settings file (dialog geometry, the user's e-mail address). A name
// without folder lives in the Windows folder; a file that cannot be written there is
// kept in the profile folder's "Veltrix" sub-folder instead.
constexpr const char* VeltrixIniFileName = "Veltrix.ini";

// Values longer than 2047 characters are cut; the default comes back when the file is
// not accessible.
std::string ReadIniString(const std::string& fileName, const std::string& section, const std::string& key,
                          const std::string& defaultValue);
void WriteIniString(const std::string& fileName, const std::string& section, const std::string& key,
                    const std::string& value);
