/*
 * Reads a registry text value by first asking for its size and then fetching its bytes.
 */
#include "options/RegistryAccess.h"

#include <vector>

std::string ReadRegistryString(HKEY root, const std::string& keyPath, const std::string& valueName) {
  const std::string path = !keyPath.empty() && keyPath[0] == '\\' ? keyPath.substr(1) : keyPath;
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  std::string value;
  DWORD size = 0;
  if (RegQueryValueExA(key, valueName.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0) {
    std::vector<char> buffer(size);
    // The last byte is dropped as the terminator, so a 6-byte value gives 5 characters. A missing
    // key, a missing value or a size of zero gives an empty string.
    if (RegQueryValueExA(key, valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
            ERROR_SUCCESS &&
        size > 0)
      value.assign(buffer.data(), size - 1);
  }
  RegCloseKey(key);
  return value;
}
