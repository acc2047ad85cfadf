/*
 * Prepares the component dialogs' windows and places, fills and reads their items.
 * PrepareDialogWindow chooses the caption height for CaptionMetric, applies keep-on-top and
 * resizes the window for that caption, so it must run before painting. The other functions are
 * small helpers over GetDlgItem and SetWindowPos.
 */
#include "dialogs/DialogWindow.h"

#include <algorithm>

#include "dialogs/DialogState.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"

void PrepareDialogWindow(HWND window, bool classicDialog) {
  if ((DialogOptionsInForce().DialogOptions() & doOwnPainting) && !classicDialog) {
    CaptionMetric = SM_CYSMCAPTION;
  } else {
    // Without the tool-window style the window gets a full-size caption, matching SM_CYCAPTION.
    SetWindowLongA(window, GWL_EXSTYLE, GetWindowLongA(window, GWL_EXSTYLE) & ~WS_EX_TOOLWINDOW);
    CaptionMetric = SM_CYCAPTION;
  }
  // Recorded as well as applied, so the keep-in-front timer can stand aside.
  TopMostRequested = DialogOptionsInForce().DialogOptions() & doTopMost;
  if (TopMostRequested) SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RECT rect;
  GetWindowRect(window, &rect);
  // The new height is the old height minus 18 plus the caption metric: with a 22-pixel caption it
  // grows by 4. SWP_FRAMECHANGED makes the system recompute the frame after the style change.
  SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left,
               rect.bottom - rect.top - 18 + GetSystemMetrics(CaptionMetric),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void SetItemTextAndFont(HWND dialog, int id, const std::string& text, HFONT font) {
  SetDlgItemTextA(dialog, id, text.c_str());
  SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void SetMessageTextAndFont(HWND dialog, int id, const std::string& text, HFONT font) {
  SetItemTextAndFont(dialog, id, text, font);
  // Zero left and right margins, so the text sits against the edge.
  SendDlgItemMessageA(dialog, id, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
}

void PlaceMessage(HWND dialog, int id, const RECT& place, bool scrolling) {
  HWND item = GetDlgItem(dialog, id);
  const LONG style = GetWindowLongA(item, GWL_STYLE);
  const LONG scrollingStyle = WS_VSCROLL | WS_TABSTOP;
  // The scroll bar and tab stop are added or removed together; the SWP_FRAMECHANGED below makes
  // the style change take effect.
  SetWindowLongA(item, GWL_STYLE, scrolling ? style | scrollingStyle : style & ~scrollingStyle);
  SetWindowPos(item, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // The message is read from its start: the caret goes there, or the edit would keep the
  // end in view.
  SendMessageA(item, EM_SETSEL, 0, 0);
  SendMessageA(item, WM_VSCROLL, SB_TOP, 0);
}

RECT WorkArea() {
  RECT area;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

void PlaceItem(HWND dialog, int id, int x, int y, int width, int height) {
  SetWindowPos(GetDlgItem(dialog, id), nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowItem(HWND dialog, int id, bool visible) { ShowWindow(GetDlgItem(dialog, id), visible ? SW_SHOW : SW_HIDE); }

std::string ItemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  // One more byte than the text length leaves room for the terminator, and the string is then cut
  // to the count actually copied.
  std::string text(GetWindowTextLengthA(item) + 1, '\0');
  text.resize(GetWindowTextA(item, text.data(), static_cast<int>(text.size())));
  return text;
}

std::string TrimmedText(const std::string& text) {
  // Spaces and control characters are trimmed; bytes of 0x80 and above count as visible. "  ab
  // \r\n" gives "ab", and all-blank text gives "".
  auto visible = [](unsigned char c) { return c > ' '; };
  const auto first = std::find_if(text.begin(), text.end(), visible);
  const auto last = std::find_if(text.rbegin(), text.rend(), visible).base();
  return first < last ? std::string(first, last) : std::string();
}

INT_PTR SetLinkCursor(HWND dialog, bool hover) {
  if (!hover) return FALSE;
  // Setting DWLP_MSGRESULT to TRUE marks WM_SETCURSOR as handled, so the default cursor does not
  // replace the hand.
  SetCursor(LoadCursor(nullptr, IDC_HAND));
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
  return TRUE;
}

// The executable's own module, so the dialog resources are looked up there.
HINSTANCE DialogResourceModule() { return GetModuleHandleA(nullptr); }
