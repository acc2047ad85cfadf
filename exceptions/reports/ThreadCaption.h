#pragma once
#include <cstdint>
#include <string>

class TVeltrixModuleOptions;
struct TVeltrixStackEntry;

// What the thread registry tells about a thread for the captions of its call stack.
struct TThreadCaptionInfo {
  std::string PriorityText = "??";  // "??" when unknown
  std::string ClassName;            // the class library's thread object, when valid
  bool MainThread = false;
};

// Asks the thread registry (or a stand-in) about a thread.
class TThreadInfoSource {
 public:
  virtual ~TThreadInfoSource() = default;
  virtual TThreadCaptionInfo ThreadInfo(uint32_t threadID) = 0;
};

// The caption of one thread's call stack, or of a leaked block. With marking (the report
// text), the exception thread gets "*", a leak "+", and the class part is always written.
std::string ThreadCaptionText(const TVeltrixStackEntry& entry, bool marking, const TVeltrixModuleOptions& options,
                              const TThreadCaptionInfo& thread);
