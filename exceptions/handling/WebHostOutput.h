#pragma once
#include <windows.h>

#include <string>

class TVeltrixModuleOptions;

// The handling's side of the web-server hosts: a program serving a browser gets the
// report as an error page in place of a dialog.

// Keeps the program's own pages (its standard output, the module's HttpExtensionProc)
// and routes the hosts' warnings to the component's internal warning; the stop undoes it.
void StartWebHostOutput(HMODULE module);
void StopWebHostOutput();

// The text as the options' error page, with an Ok button, to the host serving the request.
// Written from the raising thread: an ISAPI request's control block belongs to the thread
// that serves it. True when the page was written.
bool WriteWebOutput(const TVeltrixModuleOptions& options, const std::string& text);
