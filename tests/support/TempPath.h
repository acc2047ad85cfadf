#pragma once
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

// A path in the temporary folder that is this test process's own: test runs from other
// clones, and the other test programs of a run, share that folder.
inline std::filesystem::path UniqueTempPath(const std::string& name) {
#ifdef _WIN32
  const int process = _getpid();
#else
  const int process = getpid();
#endif
  return std::filesystem::temp_directory_path() / ("quillory-" + std::to_string(process) + "-" + name);
}
