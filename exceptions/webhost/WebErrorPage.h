#pragma once
#include <windows.h>
#include <httpext.h>

#include <string>

// Hands an error page to the web server the program runs under. Failures are reported
// as the component's internal warnings and errors; nothing raises.

// Where the web hosts' warnings go: the handling installs the component's internal-warning
// report here. Null: nowhere.
using TWebHostWarningProc = void (*)(const std::string& text);
extern TWebHostWarningProc WebHostWarningProc;

// "Status: 200 Error" (CGI and WinCGI only), the content type and length, and the empty
// line that ends the header.
std::string WebPageHeader(bool withStatusLine, size_t pageLength);

// To the ISAPI request this thread serves, else the CGI standard output, else the WinCGI
// output file; true when the page was written.
bool WriteWebErrorPage(const std::string& page);

// Status 200 through the control block, the header through HSE_REQ_SEND_RESPONSE_HEADER,
// then the page through WriteClient.
bool WriteIsapiErrorPage(EXTENSION_CONTROL_BLOCK* block, const std::string& page);
bool WriteCgiErrorPage(const std::string& page);
// The file is emptied first: a shorter page leaves nothing of an earlier answer behind.
bool WriteWinCgiErrorPage(const std::string& outputFile, const std::string& page);
