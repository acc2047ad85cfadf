/*
 * Reads a whole file as bytes into a string.
 */
#include "debuginfo/VXModuleImage.h"

#include <fstream>
#include <iterator>

bool ReadWholeFile(const std::string& fileName, std::string& content) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file) return false;
  // On open failure content is left untouched; reading to the end sets eofbit and failbit, so only
  // badbit marks a read error.
  content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}
