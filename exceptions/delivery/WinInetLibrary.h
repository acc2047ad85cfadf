#pragma once
#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <string>

// The system's internet library, loaded at run time: the sixteen entry points the web
// delivery uses.
struct TWinInet {
  decltype(&::InternetOpenA) InternetOpen;
  decltype(&::InternetConnectA) InternetConnect;
  decltype(&::HttpOpenRequestA) HttpOpenRequest;
  decltype(&::HttpAddRequestHeadersA) HttpAddRequestHeaders;
  decltype(&::HttpSendRequestA) HttpSendRequest;
  decltype(&::HttpSendRequestExA) HttpSendRequestEx;
  decltype(&::InternetWriteFile) InternetWriteFile;
  decltype(&::HttpEndRequestA) HttpEndRequest;
  decltype(&::HttpQueryInfoA) HttpQueryInfo;
  decltype(&::InternetCloseHandle) InternetCloseHandle;
  decltype(&::InternetSetOptionA) InternetSetOption;
  decltype(&::FtpOpenFileA) FtpOpenFile;
  decltype(&::InternetGetLastResponseInfoA) InternetGetLastResponseInfo;
  decltype(&::InternetOpenUrlA) InternetOpenUrl;
  decltype(&::InternetReadFile) InternetReadFile;
  decltype(&::InternetGetConnectedState) InternetGetConnectedState;
};

// True when "wininet.dll" loaded with all sixteen entries (else it is freed again). Every
// user calls it and, when it succeeded, FreeWinInet once done: the library is unloaded
// when its last user has freed it.
bool LoadWinInet();
void FreeWinInet();

// Holds the library loaded for as long as it lives.
class TWinInetUse {
 public:
  TWinInetUse() : loaded_(LoadWinInet()) {}
  ~TWinInetUse() {
    if (loaded_) FreeWinInet();
  }
  TWinInetUse(const TWinInetUse&) = delete;
  TWinInetUse& operator=(const TWinInetUse&) = delete;
  bool Loaded() const { return loaded_; }

 private:
  bool loaded_;
};
// The entries; valid after LoadWinInet returned true.
const TWinInet& WinInet();

// The text for a failed call: the server's last response text when there is one, else
// the library's description of the code, else the system's message.
std::string GetWinInetErrorText(uint32_t code);
// The library's own description of one of its error codes; empty when unknown.
std::string WinInetErrorDescription(uint32_t code);

// Closes a handle of the library when it is set.
void CloseInternetHandle(HINTERNET& handle);
