#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/FileText.h"

// The servers that delivery_servers.py started for this run: their ports and the folder
// where they leave what they received.
inline uint16_t ServerPort(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? static_cast<uint16_t>(std::atoi(value)) : 0;
}

inline std::string CaptureFolder() {
  const char* value = std::getenv("DELIVERY_CAPTURE");
  return value ? std::string(value) + "\\" : std::string();
}

inline std::string CaptureFile(const std::string& name) { return ReadFileText(CaptureFolder() + name); }

// Waits for a file or folder the servers put in place whole once a message is stored (up
// to 20 seconds: their threads may run late on a loaded machine).
inline bool WaitForCapture(const std::string& name) {
  for (int round = 0; round < 2000; ++round) {
    if (GetFileAttributesA((CaptureFolder() + name).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(10);
  }
  return false;
}
