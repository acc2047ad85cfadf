/*
 * Replaces each of the nine characters that a Windows file name cannot hold with "_"; for example,
 * "a:b" gives "a_b".
 */
#include <algorithm>
#include <string_view>

#include "options/HostServices.h"

std::string FileSafeComputerName(std::string computerName) {
  constexpr std::string_view forbidden = "\"*/:<>?\\|";
  std::replace_if(
      computerName.begin(), computerName.end(), [&](char c) { return forbidden.find(c) != std::string_view::npos; },
      '_');
  return computerName;
}
