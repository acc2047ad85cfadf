#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "options/HostServices.h"

// Same rules as the Windows expansion: a name runs from one "%" to the next; an unknown
// name is copied with both its "%" and the scan goes on after it.
std::string ExpandEnvVars(const std::string& text) {
  std::string result;
  size_t position = 0;
  while (position < text.size()) {
    const size_t open = text.find('%', position);
    const size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
    if (close == std::string::npos) {
      result.append(text, position);
      break;
    }
    result.append(text, position, open - position);
    const std::string name = text.substr(open + 1, close - open - 1);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value)
      result += value;
    else
      result.append(text, open, close - open + 1);
    position = close + 1;
  }
  return result;
}

bool IsModuleOfRunningCode(const std::string& moduleName) {
  if (moduleName.empty()) return true;
  std::error_code error;
  return std::filesystem::equivalent(moduleName, "/proc/self/exe", error);
}

std::string LocalComputerName() {
  char buffer[256] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
  return std::string(buffer).substr(0, 15);
}
