#pragma once
#include <windows.h>

#include <string>

// The program's registry key of the main window's position, and its removal with the
// parents that it leaves empty, so that a test leaves no registry state behind.
inline const char* const kPositionKey = "Software\\Zorvane\\Quillory\\2.0\\Quillory\\Quillory\\Position";

inline void RemoveProgramKeys() {
  RegDeleteTreeA(HKEY_CURRENT_USER, kPositionKey);
  std::string key = kPositionKey;
  for (auto cut = key.rfind('\\'); cut != std::string::npos && key.substr(0, cut) != "Software";
       cut = key.rfind('\\')) {
    key.erase(cut);
    if (RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str()) != ERROR_SUCCESS) break;
  }
}
