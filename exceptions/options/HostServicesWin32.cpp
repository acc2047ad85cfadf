/*
 * Windows answers to the options object's host questions. Environment references are expanded by
 * the system in two passes, module identity is checked by comparing module handles, and the
 * computer's NetBIOS name comes from GetComputerNameA.
 */
#include <windows.h>

#include <vector>

#include "options/HostServices.h"

std::string ExpandEnvVars(const std::string& text) {
  // Called without a buffer, the API returns the size needed in characters, counting the
  // terminating null. Zero means failure, and the text comes back unexpanded.
  const DWORD needed = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
  if (needed == 0) return text;
  std::vector<char> buffer(needed);
  const DWORD written = ExpandEnvironmentStringsA(text.c_str(), buffer.data(), needed);
  if (written == 0) return text;
  // written counts the terminating null, hence the minus one.
  return std::string(buffer.data(), written - 1);
}

bool IsModuleOfRunningCode(const std::string& moduleName) {
  const HMODULE named = GetModuleHandleA(moduleName.empty() ? nullptr : moduleName.c_str());
  HMODULE own = nullptr;
  // Finds the module that holds this function's own code without changing its reference count. A
  // name that is not loaded gives a null handle and so false.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&IsModuleOfRunningCode), &own);
  return named != nullptr && named == own;
}

std::string LocalComputerName() {
  char buffer[16] = {};
  DWORD size = sizeof buffer;
  // The 16-byte buffer fits 15 characters plus the null. On success, size is set to the length
  // without the null.
  if (!GetComputerNameA(buffer, &size)) return {};
  return std::string(buffer, size);
}
