#pragma once
#include <windows.h>
#include <commctrl.h>

// The two timers every component dialog shares. Auto-close (id 2, every second, only with
// an auto-close time): the dialog gets WM_CLOSE once after that many seconds without
// input; the seconds do not count while a box of the dialog is open.
// Keep-in-front (id 3, every 10 ms): the dialog takes the foreground back from the
// program's own windows that existed when it opened, unless keep-on-top is set.
void SetAutoCloseTimer(HWND window);
void UnsetAutoCloseTimer(HWND window);  // and the paint check
void ResetAutoCloseTimer();
void SetAutoTopMost(HWND window);
void UnsetAutoTopMost(HWND window);

// A dialog that has not painted by the first tick of its 1 ms timer (id 1) ends itself
// with DialogKind 0, so that the caller can fall back to the message box.
void StartPaintCheck(HWND window);
// Handles WM_TIMER; false for another timer.
bool CheckPainted(HWND dialog, WPARAM timer);

// Input that counts as the user's presence: mouse clicks, wheel turns, key presses,
// non-client clicks.
bool IsUserInputMessage(UINT message);
// Notifications that come from the user's input (clicks, keys, page and column changes);
// not those of painting, which come whenever another window uncovers the dialog.
bool IsUserNotification(const NMHDR& header);
