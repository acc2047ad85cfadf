/*
 * Gives the base GIF stream its Read, Write and Seek, each of which raises an Exception. It also
 * gives two helpers that pass progress and warnings to their events, with the stream itself as the
 * sender.
 */
#include "gif/GIFStream.h"

#include "rt/Exception.h"

int32_t TGIFStream::Read(void*, int32_t) { throw Exception("Invalid stream operation"); }

int32_t TGIFStream::Write(const void*, int32_t) { throw Exception("Invalid stream operation"); }

int64_t TGIFStream::Seek(int64_t, SeekOrigin) { throw Exception("Invalid stream operation"); }

void TGIFStream::Progress() {
  if (OnProgress) OnProgress(*this);
}

void TGIFStream::Warning(int severity, const std::string& message) {
  if (OnWarning) OnWarning(this, severity, message);
}
