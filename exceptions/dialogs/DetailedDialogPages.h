#pragma once
#include <windows.h>

// The detailed dialog's six pages: general, call stack, modules, processes, assembler,
// CPU. Each is a child dialog made from its own template when its tab is chosen; it lies
// over the tab control as a child of the dialog itself, so that the dialog manager's Tab
// and Shift+Tab reach its controls.
constexpr int DetailedPageCount = 6;
constexpr int PageMainControl = 103;
HWND CreateDetailedPage(HWND dialog, int page);
