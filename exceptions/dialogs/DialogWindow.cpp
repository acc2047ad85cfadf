#include "dialogs/DialogWindow.h"

#include <algorithm>

#include "dialogs/DialogState.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"

void PrepareDialogWindow(HWND window, bool classicDialog) {
  if ((DialogOptionsInForce().DialogOptions() & doOwnPainting) && !classicDialog) {
    CaptionMetric = SM_CYSMCAPTION;
  } else {
    SetWindowLongA(window, GWL_EXSTYLE, GetWindowLongA(window, GWL_EXSTYLE) & ~WS_EX_TOOLWINDOW);
    CaptionMetric = SM_CYCAPTION;
  }
  TopMostRequested = DialogOptionsInForce().DialogOptions() & doTopMost;
  if (TopMostRequested) SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  RECT rect;
  GetWindowRect(window, &rect);
  SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left,
               rect.bottom - rect.top - 18 + GetSystemMetrics(CaptionMetric),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void SetItemTextAndFont(HWND dialog, int id, const std::string& text, HFONT font) {
  SetDlgItemTextA(dialog, id, text.c_str());
  SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void PlaceItem(HWND dialog, int id, int x, int y, int width, int height) {
  SetWindowPos(GetDlgItem(dialog, id), nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowItem(HWND dialog, int id, bool visible) { ShowWindow(GetDlgItem(dialog, id), visible ? SW_SHOW : SW_HIDE); }

std::string ItemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  std::string text(GetWindowTextLengthA(item) + 1, '\0');
  text.resize(GetWindowTextA(item, text.data(), static_cast<int>(text.size())));
  return text;
}

std::string TrimmedText(const std::string& text) {
  auto visible = [](unsigned char c) { return c > ' '; };
  const auto first = std::find_if(text.begin(), text.end(), visible);
  const auto last = std::find_if(text.rbegin(), text.rend(), visible).base();
  return first < last ? std::string(first, last) : std::string();
}

INT_PTR SetLinkCursor(HWND dialog, bool hover) {
  if (!hover) return FALSE;
  SetCursor(LoadCursor(nullptr, IDC_HAND));
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
  return TRUE;
}

HINSTANCE DialogResourceModule() { return GetModuleHandleA(nullptr); }
