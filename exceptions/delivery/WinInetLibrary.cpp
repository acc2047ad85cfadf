#include "delivery/WinInetLibrary.h"

#include <mutex>

#include "io/SystemErrorText.h"

namespace {

std::mutex libraryLock;
HMODULE library = nullptr;
int libraryUsers = 0;
TWinInet entries{};

template <class Function>
bool Resolve(Function& function, const char* name) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return function != nullptr;
}

bool ResolveAll() {
  return Resolve(entries.InternetOpen, "InternetOpenA") && Resolve(entries.InternetConnect, "InternetConnectA") &&
         Resolve(entries.HttpOpenRequest, "HttpOpenRequestA") &&
         Resolve(entries.HttpAddRequestHeaders, "HttpAddRequestHeadersA") &&
         Resolve(entries.HttpSendRequest, "HttpSendRequestA") &&
         Resolve(entries.HttpSendRequestEx, "HttpSendRequestExA") &&
         Resolve(entries.InternetWriteFile, "InternetWriteFile") && Resolve(entries.HttpEndRequest, "HttpEndRequestA") &&
         Resolve(entries.HttpQueryInfo, "HttpQueryInfoA") &&
         Resolve(entries.InternetCloseHandle, "InternetCloseHandle") &&
         Resolve(entries.InternetSetOption, "InternetSetOptionA") && Resolve(entries.FtpOpenFile, "FtpOpenFileA") &&
         Resolve(entries.InternetGetLastResponseInfo, "InternetGetLastResponseInfoA") &&
         Resolve(entries.InternetOpenUrl, "InternetOpenUrlA") && Resolve(entries.InternetReadFile, "InternetReadFile") &&
         Resolve(entries.InternetGetConnectedState, "InternetGetConnectedState");
}

struct TErrorDescription {
  uint32_t Code;
  const char* Text;
};

constexpr TErrorDescription Descriptions[] = {
    {12002, "The request has timed out."},
    {12003, "An extended error was returned from the server."},
    {12004, "An internal error has occurred."},
    {12005, "The URL is invalid."},
    {12006, "The URL scheme could not be recognized, or is not supported."},
    {12007, "The server name could not be resolved."},
    {12013, "The request to connect and log on to an FTP server could not be completed because the supplied user name is incorrect."},
    {12014, "The request to connect and log on to an FTP server could not be completed because the supplied password is incorrect."},
    {12015, "The request to connect to and log on to an FTP server failed."},
    {12016, "The requested operation is invalid."},
    {12020, "The request cannot be made via a proxy."},
    {12028, "The requested item could not be located."},
    {12029, "The attempt to connect to the server failed."},
    {12030, "The connection with the server has been terminated."},
    {12031, "The connection with the server has been reset."},
    {12033, "The request to the proxy was invalid."},
    {12037, "SSL certificate date that was received from the server is bad. The certificate is expired."},
    {12038, "SSL certificate common name (host name field) is incorrect."},
    {12039, "The application is moving from a non-SSL to an SSL connection because of a redirect."},
    {12040, "The application is moving from an SSL to an non-SSL connection because of a redirect."},
    {12041, "The content is not entirely secure. Some of the content being viewed may have come from unsecured servers."},
    {12042, "The application is posting and attempting to change multiple lines of text on a server that is not secure."},
    {12043, "The application is posting data to a server that is not secure."},
    {12044, "The server is requesting client authentication."},
    {12045, "The function is unfamiliar with the Certificate Authority that generated the server's certificate."},
    {12052, "The data being submitted to an SSL connection is being redirected to a non-SSL connection."},
    {12055, "The SSL certificate contains errors."},
    {12111, "The FTP operation was not completed because the session was aborted."},
    {12112, "Passive mode is not available on the server."},
    {12133, "An error occurred in the secure channel support."},
    {12150, "The requested header could not be located."},
    {12151, "The server did not return any headers."},
    {12152, "The server response could not be parsed."},
    {12153, "The supplied header is invalid."},
    {12160, "The HTTP request was not redirected."},
    {12161, "The HTTP cookie requires confirmation."},
    {12162, "The HTTP cookie was declined by the server."},
    {12163, "The Internet connection has been lost."},
    {12164, "The Web site or server indicated is unreachable."},
    {12165, "The designated proxy server cannot be reached."},
    {12166, "There was an error in the automatic proxy configuration script."},
    {12167, "The automatic proxy configuration script could not be downloaded."},
    {12168, "The redirection requires user confirmation."},
    {12169, "SSL certificate is invalid."},
    {12170, "SSL certificate was revoked."},
    {12171, "The function failed due to a security check."},
};

}  // namespace

bool LoadWinInet() {
  std::lock_guard<std::mutex> lock(libraryLock);
  if (!library) {
    library = LoadLibraryA("wininet.dll");
    if (!library) return false;
    if (!ResolveAll()) {
      FreeLibrary(library);
      library = nullptr;
      entries = {};
      return false;
    }
  }
  ++libraryUsers;
  return true;
}

void FreeWinInet() {
  std::lock_guard<std::mutex> lock(libraryLock);
  if (libraryUsers == 0 || --libraryUsers > 0) return;
  FreeLibrary(library);
  library = nullptr;
  entries = {};
}

const TWinInet& WinInet() { return entries; }

std::string WinInetErrorDescription(uint32_t code) {
  for (const TErrorDescription& description : Descriptions)
    if (description.Code == code) return description.Text;
  return {};
}

std::string GetWinInetErrorText(uint32_t code) {
  if (library) {
    char text[3001] = {};
    DWORD error = 0, size = sizeof text - 1;
    if (entries.InternetGetLastResponseInfo(&error, text, &size) && text[0]) return text;
  }
  const std::string description = WinInetErrorDescription(code);
  return description.empty() ? SystemErrorText(code) : description;
}

void CloseInternetHandle(HINTERNET& handle) {
  if (handle && library) entries.InternetCloseHandle(handle);
  handle = nullptr;
}
