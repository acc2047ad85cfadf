#include "reports/LogFileLock.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr DWORD kLongestWait = 30000;

// One name per file, whatever the case of its path; a backslash would name a namespace.
std::string MutexName(const std::string& logFileName) {
  std::string name = "VeltrixLog:" + logFileName;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
    return c == '\\' ? '/' : static_cast<char>(std::toupper(c));
  });
  return name.substr(0, MAX_PATH);
}

}  // namespace

TLogFileLock::TLogFileLock(const std::string& logFileName)
    : mutex_(CreateMutexA(nullptr, FALSE, MutexName(logFileName).c_str())) {
  if (!mutex_) return;
  const DWORD waited = WaitForSingleObject(mutex_, kLongestWait);
  owned_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

TLogFileLock::~TLogFileLock() {
  if (owned_) ReleaseMutex(mutex_);
  if (mutex_) CloseHandle(mutex_);
}
