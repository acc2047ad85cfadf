#pragma once
#include <windows.h>


// The detailed dialog's six pages: general, call stack, modules, processes, assembler,
// CPU. Each is a child dialog of the tab control, made from its own template when its
// tab is chosen.
constexpr int DetailedPageCount = 6;
constexpr int PageMainControl = 103;
HWND CreateDetailedPage(HWND tabControl, int page);
