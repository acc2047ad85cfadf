/*
 * Sends an error page to whichever web host the program runs under, checking ISAPI, then CGI, then
 * WinCGI. Each writer frames the page with WebPageHeader. The ISAPI and CGI writers hold
 * TSendingErrorPage while they write, so the output hooks do not keep this page as the program's
 * own. Failures become warnings or an internal-error report and return false; nothing raises.
 */
#include "webhost/WebErrorPage.h"

#include "io/FileStream.h"
#include "options/GuardedCall.h"
#include "webhost/WebHostDetection.h"
#include "webhost/WebHostHooks.h"

TWebHostWarningProc WebHostWarningProc = nullptr;

namespace {

void Warn(const std::string& text) {
  // With no procedure installed, the warning is dropped.
  if (const TWebHostWarningProc proc = WebHostWarningProc) proc(text);
}

constexpr char kStatusText[] = "200 Error";

// The flag is set for the writer's scope and cleared on return or throw.
class TSendingErrorPage {
 public:
  TSendingErrorPage() { ErrorPageSending = true; }
  ~TSendingErrorPage() { ErrorPageSending = false; }
  TSendingErrorPage(const TSendingErrorPage&) = delete;
  TSendingErrorPage& operator=(const TSendingErrorPage&) = delete;
};

// A partial write counts as a failure, just like a failed call.
bool WriteStandardOutput(const std::string& text) {
  DWORD written = 0;
  return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

}  // namespace

// For example, (true, 120) gives "Status: 200 Error\r\nContent-Type: text/html\r\nContent-Length:
// 120\r\nContent:\r\n\r\n".
std::string WebPageHeader(bool withStatusLine, size_t pageLength) {
  return std::string(withStatusLine ? std::string("Status: ") + kStatusText + "\r\n" : "") +
         "Content-Type: text/html\r\nContent-Length: " + std::to_string(pageLength) + "\r\nContent:\r\n\r\n";
}

bool WriteIsapiErrorPage(EXTENSION_CONTROL_BLOCK* block, const std::string& page) {
  if (!block) {
    Warn("ISAPI: ServerECB = nil");
    return false;
  }
  // The page goes out through block->WriteClient, which may be WriteClientHook. The flag stops
  // that hook from recording it.
  TSendingErrorPage sending;
  block->dwHttpStatusCode = 200;
  std::string header = WebPageHeader(false, page.size());
  DWORD headerSize = static_cast<DWORD>(header.size());
  block->ServerSupportFunction(block->ConnID, HSE_REQ_SEND_RESPONSE_HEADER, const_cast<char*>(kStatusText),
                               &headerSize, reinterpret_cast<DWORD*>(header.data()));
  DWORD pageSize = static_cast<DWORD>(page.size());
  return block->WriteClient(block->ConnID, const_cast<char*>(page.data()), &pageSize, 0);
}

bool WriteCgiErrorPage(const std::string& page) {
  TSendingErrorPage sending;
  if (!WriteStandardOutput(WebPageHeader(true, page.size()))) {
    Warn("CGI: Cannot write in the ouput file.");
    return false;
  }
  return WriteStandardOutput(page);
}

bool WriteWinCgiErrorPage(const std::string& outputFile, const std::string& page) {
  try {
    // An existing file is opened rather than recreated. SetSize(0) then drops its old content.
    TFileStream file(outputFile, FileExists(outputFile) ? fmOpenWrite | fmShareDenyNone : fmCreate);
    file.SetSize(0);
    file.WriteText(WebPageHeader(true, page.size()));
    file.WriteText(page);
    return true;
  } catch (...) {
    // Any failure to open or write is reported and turned into false.
    if (InternalErrorHook) InternalErrorHook("WinCGI");
    return false;
  }
}

bool WriteWebErrorPage(const std::string& page) {
  if (IsIsapiApplication()) return WriteIsapiErrorPage(ServerECB, page);
  if (IsCgiApplication()) return WriteCgiErrorPage(page);
  // IsWinCgiApplication sets WinCGIOutputFile, so it must run before that variable is read here.
  if (IsWinCgiApplication()) return WriteWinCgiErrorPage(WinCGIOutputFile, page);
  return false;
}
