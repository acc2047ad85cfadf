#pragma once
#include <windows.h>

#include <string>

// The first step of the classic, request and send-progress dialogs: caption height by
// look, keep-on-top, and the window's height fitted to that caption.
void PrepareDialogWindow(HWND window, bool classicDialog);

// A dialog item's text and font in one call.
void SetItemTextAndFont(HWND dialog, int id, const std::string& text, HFONT font);

// Places a dialog item, in pixels relative to the dialog's client area.
void PlaceItem(HWND dialog, int id, int x, int y, int width, int height);

void ShowItem(HWND dialog, int id, bool visible);

std::string ItemText(HWND dialog, int id);

// The text without surrounding blanks and control characters.
std::string TrimmedText(const std::string& text);

// WM_SETCURSOR over a link: the hand while the mouse hovers it.
INT_PTR SetLinkCursor(HWND dialog, bool hover);

// A message shown in a read-only edit: set like a static's text, without margins. It
// scrolls, with a scroll bar and as a Tab stop, when its place is too small for it.
void SetMessageTextAndFont(HWND dialog, int id, const std::string& text, HFONT font);
void PlaceMessage(HWND dialog, int id, const RECT& place, bool scrolling);

// The desktop's work area: no dialog is larger than it.
RECT WorkArea();

// The module whose resources hold the dialog templates and bitmaps.
HINSTANCE DialogResourceModule();
