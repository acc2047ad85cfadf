/*
 * Puts text on the system clipboard and reads it back, opening the clipboard for each call and
 * closing it on every exit, thrown errors included.
 */
#include "ui/Clipboard.h"

#include <windows.h>

#include <cstring>

#include "rt/StandardErrors.h"

namespace {
struct OpenClipboardScope {
  OpenClipboardScope() {
    if (!OpenClipboard(nullptr)) throw EOSError("Cannot open clipboard", GetLastError());
  }
  ~OpenClipboardScope() { CloseClipboard(); }
};
}  // namespace

void SetClipboardText(const std::string& text) {
  OpenClipboardScope scope;
  EmptyClipboard();
  // One byte more for the terminating zero.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (!memory) throw EOutOfMemory("Out of memory");
  std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
  GlobalUnlock(memory);
  // Once set, the system owns the memory; it is freed here only when setting fails.
  if (!SetClipboardData(CF_TEXT, memory)) {
    GlobalFree(memory);
    throw EOSError("Cannot set the clipboard's text", GetLastError());
  }
}

std::string ClipboardText() {
  OpenClipboardScope scope;
  HANDLE data = GetClipboardData(CF_TEXT);
  // A clipboard holding no text gives an empty string.
  if (!data) return {};
  std::string text(static_cast<const char*>(GlobalLock(data)));
  GlobalUnlock(data);
  return text;
}
