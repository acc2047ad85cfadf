#pragma once
#include <windows.h>

#include <string>

struct TVeltrixStackEntry;

// The detailed dialog's six pages: general, call stack, modules, processes, assembler,
// CPU. Each is a child dialog of the tab control, made from its own template when its
// tab is chosen.
constexpr int DetailedPageCount = 6;
constexpr int PageMainControl = 103;
HWND CreateDetailedPage(HWND tabControl, int page);

// The caption of one thread's call stack (or of a memory leak); with marking, the
// exception thread gets "*" and a leak "+", as in the report text.
std::string ThreadCaptionText(int entryIndex, const TVeltrixStackEntry& entry, bool marking);
