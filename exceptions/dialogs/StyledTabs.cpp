/*
 * Gives a tab control the dialog's background colour in two parts. UseStyledTabs makes the control
 * owner-drawn and subclasses it, storing the brush as the subclass data, so that StyledTabsProc
 * fills the whole client area with it when erasing. The parent's WM_DRAWITEM handler then calls
 * DrawStyledTab once for each tab.
 */
#include "dialogs/StyledTabs.h"

#include <commctrl.h>

namespace {

LRESULT CALLBACK StyledTabsProc(HWND tabs, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR background) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(tabs, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, reinterpret_cast<HBRUSH>(background));
      return TRUE;
    }
    // The subclass is removed on the last message the window receives, and the message still goes
    // on to the default handling below.
    case WM_NCDESTROY:
      RemoveWindowSubclass(tabs, StyledTabsProc, 0);
      break;
  }
  return DefSubclassProc(tabs, message, wParam, lParam);
}

}  // namespace

void UseStyledTabs(HWND tabs, HBRUSH background) {
  // The owner-draw bit is added to the existing style bits, after which the control asks its
  // parent to draw each tab.
  SetWindowLongA(tabs, GWL_STYLE, GetWindowLongA(tabs, GWL_STYLE) | TCS_OWNERDRAWFIXED);
  SetWindowSubclass(tabs, StyledTabsProc, 0, reinterpret_cast<DWORD_PTR>(background));
  // Erases and repaints at once so the new background shows without waiting for the next paint.
  InvalidateRect(tabs, nullptr, TRUE);
}

void DrawStyledTab(const DRAWITEMSTRUCT& item, HBRUSH background) {
  // Zero-filled, so a tab whose text cannot be fetched is drawn blank; 128 bytes including the
  // terminator.
  char text[128] = {};
  TCITEMA tab{};
  tab.mask = TCIF_TEXT;
  tab.pszText = text;
  tab.cchTextMax = sizeof text;
  SendMessageA(item.hwndItem, TCM_GETITEMA, item.itemID, reinterpret_cast<LPARAM>(&tab));
  RECT rect = item.rcItem;
  FillRect(item.hDC, &rect, background);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, RGB(0, 0, 0));
  DrawTextA(item.hDC, text, -1, &rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}
