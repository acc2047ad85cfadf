/*
 * Decides once whether the main executable is the development environment, by comparing its
 * upper-cased file name, and caches the answer. Also shows the component's failure message box.
 */
#include <windows.h>

#include <algorithm>
#include <cctype>

#include "options/HostEnvironment.h"

namespace {

constexpr const char* DevelopmentEnvironmentExe = "IDEHOST.EXE";

bool MainExecutableIsDevelopmentEnvironment() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name = path;
  // With no separator, find_last_of returns npos, and npos + 1 wraps to 0, so the whole name is
  // kept.
  name = name.substr(name.find_last_of("\\:") + 1);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  return name == DevelopmentEnvironmentExe;
}

}  // namespace

bool IsHostIDE() {
  // A function-local static is initialised on the first call only, and C++11 makes that
  // initialisation thread-safe.
  static const bool isHostIDE = MainExecutableIsDevelopmentEnvironment();
  return isHostIDE;
}

void ShowErrorBox(const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), "Error",
              MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL | MB_TOPMOST | MB_SERVICE_NOTIFICATION);
}
