#pragma once
#include <cstdint>
#include <deque>

#include "rt/DateTime.h"

class TVeltrixModuleOptions;

// The error limit: once the last ErrorsLimitCount handled exceptions all came within
// ErrorsLimitMinutes, the program ends (ErrorsLimitAction 1) or restarts (2).
class TErrorCountLimit {
 public:
  // Notes a handled exception's time when the options set a limit action; only the last
  // ErrorsLimitCount times are kept.
  void NoteError(const TVeltrixModuleOptions& options, TDateTime time);
  // The action the limit asks for now: 0 while it is not reached.
  uint8_t DueAction(const TVeltrixModuleOptions& options) const;
  int Count() const { return static_cast<int>(times_.size()); }

 private:
  std::deque<TDateTime> times_;
};

// The process's limit, fed by every handling.
void NoteErrorTime(const TVeltrixModuleOptions& options);

// Runs after a report's delivery, or at once when none runs: deletes the screenshot file
// and, outside the development environment, marks the limit's action pending when the
// limit is reached.
void CheckErrorCountLimit(const TVeltrixModuleOptions& options);
