#pragma once
#include <functional>
#include <string>

#include "gif/GIFItem.h"
#include "io/Stream.h"

// A stream over a target stream that reports its progress and warnings through events.
// Its own reading, writing and positioning raise "Invalid stream operation"; a kind that
// supports one of them overrides it.
class TGIFStream : public TStream {
 public:
  explicit TGIFStream(TStream& target) : target_(target) {}

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;

  // Each is called only when assigned.
  std::function<void(TGIFStream& sender)> OnProgress;
  TGIFWarning OnWarning;

 protected:
  void Progress();
  void Warning(int severity, const std::string& message);

  TStream& target_;
};
