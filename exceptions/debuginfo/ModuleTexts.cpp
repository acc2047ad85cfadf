/*
 * Turns sizes, version texts, priority values and file paths into the short texts of a report, by
 * string work alone.
 */
#include "debuginfo/ModuleTexts.h"

#include <cmath>

std::string FormatSizeKb(uint32_t bytes) {
  if (bytes == 0) return "??? Kb";
  // Rounds to the nearest kilobyte with the default rounding to even: 1536 bytes is 1.5, giving "2
  // Kb"; 512 bytes is 0.5, giving "0 Kb".
  return std::to_string(static_cast<uint32_t>(std::nearbyint(bytes / 1024.0))) + " Kb";
}

std::string ShortVersionText(const std::string& version) {
  const size_t first = version.find('.');
  if (first == std::string::npos) return version;
  const size_t second = version.find('.', first + 1);
  if (second == std::string::npos) return version;
  return version.substr(0, second + 1) + "x";
}

std::string PriorityClassName(uint32_t priorityClass) {
  switch (priorityClass) {
    // The cases are the Windows priority-class values; 32 is NORMAL_PRIORITY_CLASS.
    case 32: return "Normal";
    case 64: return "Low";
    case 128: return "High";
    case 256: return "Real-Time";
    case 16384: return "Below-Normal";
    case 32768: return "Above-Normal";
    default: return "";
  }
}

std::string ThreadPriorityText(int32_t priority) { return priority == 0 ? "??" : std::to_string(priority); }

std::string ModuleFolderText(const std::string& fileName) {
  // A name with no backslash gives an empty folder; otherwise the text up to and including the
  // last backslash.
  std::string folder = fileName.substr(0, fileName.find_last_of('\\') == std::string::npos
                                              ? 0
                                              : fileName.find_last_of('\\') + 1);
  if (folder.rfind("\\??\\", 0) == 0) folder.erase(0, 4);
  // "C:\Dir\" becomes "C:\Dir", while "C:\" keeps its backslash because the character before it is
  // a colon.
  if (folder.size() > 1 && folder.back() == '\\' && folder[folder.size() - 2] != ':') folder.pop_back();
  return folder;
}
