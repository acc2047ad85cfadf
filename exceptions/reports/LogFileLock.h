#pragma once
#include <windows.h>

#include <string>

// Serialises the reading, changing and rewriting of one log among the processes that
// report into it at the same moment: each rewrites the whole file, so without it the
// later writer drops the earlier one's report. A holder that does not let go within half
// a minute is given up on: a log's failure must not hold up a report.
class TLogFileLock {
 public:
  explicit TLogFileLock(const std::string& logFileName);
  ~TLogFileLock();
  TLogFileLock(const TLogFileLock&) = delete;
  TLogFileLock& operator=(const TLogFileLock&) = delete;

 private:
  HANDLE mutex_ = nullptr;
  bool owned_ = false;
};
