#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "rt/DateTime.h"

// Names of the program, computer, user and system, and the windows of the process, as
// the handling and the report ask for them.

// The module's file name (a "\??\" prefix removed, short names expanded); empty on failure.
std::string ModuleFileName(HMODULE module);
bool HasModuleFileName(HMODULE module);

std::string ComputerNameText();
std::string CurrentUserName();
// The registered owner of the system, from the first of three registry places that has it.
std::string RegisteredOwnerName();

bool IsEarlyWindows9x();
// "Microsoft Windows " and the edition ("XP", "Vista", ...; nothing for later ones).
std::string WindowsVersionName();

// RFC 822 form with English names and the local zone offset: "Sat, 12 Dec 2026 15:07:17 +0100".
std::string InternetDateText(TDateTime value);

bool DebuggerPresent();

// The process's first visible top-level window that counts as a main window (not a tool
// window unless it is also an application window, owned by nobody, or by a tool window
// that nobody owns); null when there is none.
HWND FindProcessMainWindow(DWORD processID);
// The union of the process's visible top-level windows of positive width; (-1, -1, -1, -1)
// when there is none.
RECT ProcessWindowsRect(DWORD processID);
bool IsOwnProcessWindow(HWND window);
// Remembers every top-level window of the process; IsNewWindow then tells windows opened
// since.
void SnapshotWindows();
bool IsNewWindow(HWND window);

// Puts the text on the clipboard as CF_TEXT; an empty text does nothing.
void CopyTextToClipboard(const std::string& text);
// Restores the process's minimised main window or brings its last active pop-up forward.
void BringApplicationToFront();
// Dispatches one waiting message (a WM_QUIT is taken out but not dispatched); exceptions
// are swallowed.
void PumpOneMessage();

// A message set for the exception being reported replaces the exception's own.
void OverrideExceptionMessage(const std::string& text);
void SetLastExceptionMessage(const std::string& text);
std::string ExceptionMessageToShow();
