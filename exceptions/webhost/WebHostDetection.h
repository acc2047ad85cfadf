#pragma once
#include <string>

// Which kind of web server runs the program, if any. A program serving a browser may
// show no dialog: the person who meets the error sits at the browser.

// A console program whose environment defines REQUEST_METHOD.
bool IsCgiApplication();
// A windowed program whose first argument names a WinCGI request file; sets
// WinCGIOutputFile.
bool IsWinCgiApplication();
// The component's module is a library that exports "HttpExtensionProc".
bool IsIsapiApplication();
// A host framework that shows pages itself has registered its show-message callback.
bool IsIntraWebApplication();
bool IsWebApplication();
bool CanShowDialogs();

extern std::string WinCGIOutputFile;

// The output file a WinCGI request names: the third argument, or else the "Output File"
// of the request file's [System] section. Empty unless the request file is a readable
// file of at most 102,400 bytes (its name without wildcards) whose [CGI] section has a
// "Request Method", and the output file exists.
std::string WinCgiOutputFileFor(const std::string& requestFile, const std::string& outputArgument);

// IntraWeb has no counterpart for C++ on this platform: the seam stays so that a host
// framework can register the callback that shows a page (application, text, kind,
// template name); while none is registered no program counts as one.
using TIntraWebShowMessage = void (*)(void* application, const std::string& text, int kind,
                                      const std::string& templateName);
extern TIntraWebShowMessage IntraWebShowMessage;
