#include "webhost/WebHostHooks.h"

#include <cstring>
#include <mutex>

#include "capture/CodeHooking.h"
#include "capture/ComponentState.h"
#include "capture/ReplacedFunctions.h"
#include "reports/ReportFileNames.h"
#include "webhost/WebHostDetection.h"

std::atomic<bool> ErrorPageSending = false;
thread_local EXTENSION_CONTROL_BLOCK* ServerECB = nullptr;

namespace {

using TExtensionProc = DWORD(WINAPI*)(EXTENSION_CONTROL_BLOCK*);
using TWriteClient = BOOL(WINAPI*)(HCONN, void*, DWORD*, DWORD);

void* hookedExtensionProc = nullptr;
std::atomic<TExtensionProc> extensionProcTrampoline = nullptr;
// The server's own WriteClient; one server gives every request the same one.
std::atomic<TWriteClient> serverWriteClient = nullptr;

std::mutex lastPageLock;  // requests of an ISAPI extension write side by side

// A part added to a kept page is added to its file too: a program that writes its page in
// many small parts must not rewrite the whole page each time.
void KeepLastHtmlPage(const std::string& text, bool adding) {
  std::lock_guard<std::mutex> guard(lastPageLock);
  const bool appending = adding && !LastHTMLPage.empty();
  if (appending)
    LastHTMLPage += text;
  else
    LastHTMLPage = text;
  const TVeltrixModuleOptions* options = RunningModuleOptions;
  if (!options) return;
  if (appending)
    AppendLastHtmlPage(*options, text);
  else
    SaveLastHtmlPage(*options, LastHTMLPage);
}

class TServedRequest {
 public:
  explicit TServedRequest(EXTENSION_CONTROL_BLOCK* block) : outer_(ServerECB) { ServerECB = block; }
  ~TServedRequest() { ServerECB = outer_; }
  TServedRequest(const TServedRequest&) = delete;
  TServedRequest& operator=(const TServedRequest&) = delete;

 private:
  EXTENSION_CONTROL_BLOCK* outer_;
};

}  // namespace

DWORD WINAPI HttpExtensionProcHook(EXTENSION_CONTROL_BLOCK* block) {
  const TExtensionProc extensionProc = extensionProcTrampoline;
  if (!ComponentActive || !block) return extensionProc(block);
  TServedRequest request(block);
  if (block->WriteClient != &WriteClientHook) {
    serverWriteClient = block->WriteClient;
    block->WriteClient = &WriteClientHook;
  }
  return extensionProc(block);
}

// The buffer is read as text up to its first NUL, but never beyond the size given.
BOOL WINAPI WriteClientHook(HCONN connection, void* buffer, DWORD* size, DWORD reserved) {
  if (ComponentActive && !ErrorPageSending && buffer && size) {
    const char* text = static_cast<const char*>(buffer);
    KeepLastHtmlPage(std::string(text, strnlen(text, *size)), false);
  }
  const TWriteClient writeClient = serverWriteClient;
  return writeClient ? writeClient(connection, buffer, size, reserved) : FALSE;
}

void ObserveStandardOutput(const void* buffer, DWORD count) {
  if (ErrorPageSending || !IsCgiApplication()) return;
  KeepLastHtmlPage(std::string(static_cast<const char*>(buffer), count), true);
}

void InstallWebHostHooks(HMODULE module) {
  StandardOutputObserver = &ObserveStandardOutput;
  void* routine = reinterpret_cast<void*>(GetProcAddress(module, "HttpExtensionProc"));
  if (!routine || hookedExtensionProc) return;
  extensionProcTrampoline = reinterpret_cast<TExtensionProc>(
      HookProcedure(routine, reinterpret_cast<void*>(&HttpExtensionProcHook), "HttpExtensionProc"));
  hookedExtensionProc = routine;
}

void RemoveWebHostHooks() {
  StandardOutputObserver = nullptr;
  if (hookedExtensionProc) UnhookProcedure(hookedExtensionProc);
  hookedExtensionProc = nullptr;
}
