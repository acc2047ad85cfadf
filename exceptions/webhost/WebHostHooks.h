#pragma once
#include <windows.h>
#include <httpext.h>

#include <atomic>
#include <string>

// What a web-server program sends, seen on its way out: a CGI program's standard output
// and an ISAPI extension's WriteClient calls are kept as the last page (LastHTMLPage and
// the temporary "LastHTMLPage.html"), for the report.

// Set while the component writes its own error page, to any host: that page is not the
// program's.
extern std::atomic<bool> ErrorPageSending;

// The control block of the request this thread serves inside the wrapped
// HttpExtensionProc; null outside one. Per thread: a server runs requests side by side,
// and an error page must reach the request that failed.
extern thread_local EXTENSION_CONTROL_BLOCK* ServerECB;

// Stands in for the module's exported HttpExtensionProc: keeps ServerECB and routes the
// block's WriteClient through WriteClientHook.
DWORD WINAPI HttpExtensionProcHook(EXTENSION_CONTROL_BLOCK* block);
BOOL WINAPI WriteClientHook(HCONN connection, void* buffer, DWORD* size, DWORD reserved);

// A CGI program's whole standard output is its one page: each write is added to it.
void ObserveStandardOutput(const void* buffer, DWORD count);

// Observes the standard output and wraps the module's "HttpExtensionProc" when it
// exports one (code hooking must be initialised). Raises when the splice fails.
void InstallWebHostHooks(HMODULE module);
void RemoveWebHostHooks();
