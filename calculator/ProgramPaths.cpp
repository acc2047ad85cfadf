#include "ProgramPaths.h"

#include <windows.h>

std::string BaseFolderPath() {
  char buffer[MAX_PATH];
  std::string path(buffer, GetModuleFileNameA(nullptr, buffer, MAX_PATH));
  path.erase(path.find_last_of('\\'));      // the program's folder
  path.erase(path.find_last_of('\\') + 1);  // its parent, with the separator
  return path;
}

std::string ReadMeFilePath() { return BaseFolderPath() + "Bin\\" + "ReadMe.RTF"; }
