#pragma once
#include <windows.h>

// The detailed dialog's tab control in the styled look: the control paints its strip and
// its tabs in the system's button colour, which is not the styled background. It is made
// owner-drawn and its background erased with the dialog's brush.
void UseStyledTabs(HWND tabs, HBRUSH background);

// WM_DRAWITEM of a tab: the tab filled with the background brush and its text centred.
void DrawStyledTab(const DRAWITEMSTRUCT& item, HBRUSH background);
