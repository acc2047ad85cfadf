#pragma once
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

// The paths a test program was handed in the temporary folder, removed (files or folders)
// when the program ends: a test run leaves nothing there, whatever each test did with them.
class TTempPaths {
 public:
  ~TTempPaths() {
    std::error_code ignored;
    for (const std::filesystem::path& path : paths_) std::filesystem::remove_all(path, ignored);
  }

  std::filesystem::path Keep(std::filesystem::path path) {
    const std::lock_guard<std::mutex> guard(lock_);
    paths_.push_back(path);
    return path;
  }

 private:
  std::mutex lock_;
  std::vector<std::filesystem::path> paths_;
};

// A path in the temporary folder that is this test process's own: test runs from other
// clones, and the other test programs of a run, share that folder.
inline std::filesystem::path UniqueTempPath(const std::string& name) {
#ifdef _WIN32
  const int process = _getpid();
#else
  const int process = getpid();
#endif
  static TTempPaths handedOut;
  return handedOut.Keep(std::filesystem::temp_directory_path() /
                        ("quillory-" + std::to_string(process) + "-" + name));
}
