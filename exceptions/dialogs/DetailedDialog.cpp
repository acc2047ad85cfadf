#include "dialogs/DetailedDialog.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "capture/Dispatcher.h"
#include "dialogs/DetailedDialogPages.h"
#include "dialogs/DialogFonts.h"
#include "dialogs/DialogPainting.h"
#include "dialogs/DialogState.h"
#include "dialogs/DialogTimers.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/StyledTabs.h"
#include "options/IniAccess.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/RemadeAfterExit.h"

namespace {

enum : int {
  idText = 101, idTabs = 1000, idLine = 2000, idOK = IDCANCEL, idTerminate = 3, idDetails = 4, idHelp = 5,
  idSend = 3000, idScreenshot = 4000, idClipboard = 5000
};
constexpr int kCompactWidthLimit = 640;
constexpr int kWindowNormal = 1, kWindowMaximised = 3, kWindowMinimised = 6;

struct TDetailedState {
  bool DetailedMode = false;
  bool CanSend = false, CanAttachScreenshot = false, CanCopyToClipboard = false, HasSupportLink = false;
  int BottomAreaHeight = 0;
  int CheckRowHeight = 16;
  int ButtonWidth = 75;
  RECT LinkRect{};
  bool LinkHover = false;
  int WindowState = kWindowNormal;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool SizeRemembered = false;
  HWND Page = nullptr;
  std::vector<int> TabPages;  // the page each tab shows
  HBITMAP ErrorBitmap = nullptr;
  HBRUSH Background = nullptr;
  HBRUSH White = nullptr;
  HHOOK PageKeys = nullptr;
};
TDetailedState state;
const TRemadeAfterExit stateRemade(state);

const TVeltrixModuleOptions& Options() { return DialogOptionsInForce(); }
bool Styled() { return Options().DialogOptions() & doOwnPainting; }
bool TerminateOffered() {
  return Options().TerminateBtnOperation() != 0 && DialogReport().HandledExceptionCount > Options().TerminateBtnAfter();
}

int LineHeight(HWND dialog) { return MeasureTextHeight(dialog, DialogFonts().Message, "O", 10000); }

// A stored value that is not a whole number, or is beyond any screen, counts as missing.
int StoredInt(const char* key, int defaultValue) {
  constexpr long kLargest = 1000000;
  const std::string text = TrimmedText(ReadIniString(VeltrixIniFileName, "Coordinates", key, ""));
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  return text.empty() || *end != '\0' || value > kLargest || value < -kLargest ? defaultValue
                                                                                : static_cast<int>(value);
}

void SaveGeometry() {
  if (!state.SizeRemembered) return;
  auto write = [](const char* key, int value) {
    WriteIniString(VeltrixIniFileName, "Coordinates", key, std::to_string(value));
  };
  if (state.WindowState == kWindowNormal) {
    write("Width", state.Width);
    write("Height", state.Height - state.BottomAreaHeight);
    write("Left", state.Left);
    write("Top", state.Top);
  }
  write("WindowsState", state.WindowState);
}

void PlaceWindow(HWND dialog, int left, int top, int width, int height) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(dialog, &placement);
  placement.rcNormalPosition = {left, top, left + width, top + height};
  SetWindowPlacement(dialog, &placement);
}

void FitPage(HWND dialog) {
  if (!state.Page) return;
  HWND tabs = GetDlgItem(dialog, idTabs);
  RECT area;
  GetClientRect(tabs, &area);
  SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  area.left -= 3;
  area.top -= 1;
  MapWindowPoints(tabs, dialog, reinterpret_cast<POINT*>(&area), 2);
  const int width = area.right - area.left, height = area.bottom - area.top;
  // Right above the tab control: drawn over it, and next to it in the Tab order.
  HWND above = GetWindow(tabs, GW_HWNDPREV);
  SetWindowPos(state.Page, above ? above : HWND_TOP, area.left, area.top, width, height,
               SWP_NOACTIVATE | (above == state.Page ? SWP_NOZORDER : 0));
  const int titleHeight = LineHeight(dialog);
  SetWindowPos(GetDlgItem(state.Page, 102), nullptr, 3, 2, width - 8, titleHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  const int top = std::max(20, titleHeight + 6);
  SetWindowPos(GetDlgItem(state.Page, PageMainControl), nullptr, 3, top, width - 8, height - top - 4,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void OpenPage(HWND dialog, int page) {
  ResetAutoCloseTimer();
  const bool focusInPage = state.Page && IsChild(state.Page, GetFocus());
  if (state.Page) DestroyWindow(state.Page);
  state.Page = CreateDetailedPage(dialog, page);
  ShowWindow(state.Page, state.DetailedMode ? SW_SHOW : SW_HIDE);
  FitPage(dialog);
  if (focusInPage) SetFocus(GetDlgItem(state.Page, PageMainControl));
}

// Ctrl+Tab and Ctrl+Shift+Tab go to the next and the previous page, which the dialog
// manager would take for Tab.
LRESULT CALLBACK PageKeyHook(int code, WPARAM removing, LPARAM lParam) {
  MSG& message = *reinterpret_cast<MSG*>(lParam);
  HWND dialog = CurrentDialog;
  if (code == HC_ACTION && removing == PM_REMOVE && message.message == WM_KEYDOWN && message.wParam == VK_TAB &&
      GetKeyState(VK_CONTROL) < 0 && dialog && state.DetailedMode && !state.TabPages.empty() &&
      (message.hwnd == dialog || IsChild(dialog, message.hwnd))) {
    const int count = static_cast<int>(state.TabPages.size());
    const int current = static_cast<int>(SendDlgItemMessageA(dialog, idTabs, TCM_GETCURSEL, 0, 0));
    const int next = (current + (GetKeyState(VK_SHIFT) < 0 ? count - 1 : 1)) % count;
    SendDlgItemMessageA(dialog, idTabs, TCM_SETCURSEL, next, 0);
    OpenPage(dialog, state.TabPages[next]);
    message.message = WM_NULL;
  }
  return CallNextHookEx(nullptr, code, removing, lParam);
}

SIZE NonClientSize(HWND dialog) {
  RECT rect{0, 0, 0, 0};
  AdjustWindowRectEx(&rect, GetWindowLongA(dialog, GWL_STYLE), FALSE, GetWindowLongA(dialog, GWL_EXSTYLE));
  return {rect.right - rect.left, rect.bottom - rect.top};
}

int ButtonHeight(HWND dialog) { return std::max(25, LineHeight(dialog) + 10); }

int WidestButton(HWND dialog) {
  int widest = 0;
  // The details button's text carries its arrows.
  for (const std::string& text :
       {DialogText(17), DialogText(18), DialogText(19), "<< " + DialogText(20), DialogText(21)}) {
    std::string plain = text + "O";
    plain.erase(std::remove(plain.begin(), plain.end(), '&'), plain.end());
    widest = std::max(widest, MeasureTextWidth(dialog, DialogFonts().Message, plain));
  }
  return std::max(75, widest);
}

// The detailed window's smallest size: the whole button row side by side, the check boxes'
// texts whole, and a page tall enough to show several lines.
SIZE MinimumDetailedSize(HWND dialog) {
  constexpr int kButtonGap = 8, kSmallestTabsHeight = 150, kCheckBoxWidth = 24;
  const SIZE nonClient = NonClientSize(dialog);
  const TDialogFonts& fonts = DialogFonts();
  const int checkWidth = std::max({MeasureTextWidth(dialog, fonts.Message, DialogText(22)),
                                   MeasureTextWidth(dialog, fonts.Message, DialogText(23)) + 19,
                                   MeasureTextWidth(dialog, fonts.Message, DialogText(24)),
                                   MeasureTextWidth(dialog, fonts.MessageBoldUnderline, DialogText(25))}) +
                         kCheckBoxWidth;
  const int width = std::max(4 * state.ButtonWidth + 3 * kButtonGap + 10, 2 * checkWidth + 8);
  const int height = 52 + kSmallestTabsHeight + 6 + ButtonHeight(dialog) + 7 + state.BottomAreaHeight;
  return {width + nonClient.cx, height + nonClient.cy};
}

void LimitResizing(HWND dialog, MINMAXINFO& limits) {
  const SIZE minimum = MinimumDetailedSize(dialog);
  limits.ptMinTrackSize = {minimum.cx, minimum.cy};
}

// Stored geometry is fitted into the work area and to the smallest usable size: a window
// kept at a few pixels' height would never paint, and so never show again.
void ApplyDetailedGeometry(HWND dialog) {
  SetDlgItemTextA(dialog, idText, DialogText(4).c_str());
  const RECT area = WorkArea();
  const int areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
  const SIZE minimum = MinimumDetailedSize(dialog);
  const int width = std::clamp(StoredInt("Width", 745), std::min<int>(minimum.cx, areaWidth), areaWidth);
  const int windowHeight = std::clamp(StoredInt("Height", 468) + state.BottomAreaHeight,
                                      std::min<int>(minimum.cy, areaHeight), areaHeight);
  int left = StoredInt("Left", area.left + (areaWidth - width) / 2);
  int top = StoredInt("Top", area.top + (areaHeight - windowHeight) / 2);
  const int windowState = StoredInt("WindowsState", kWindowNormal);
  left = std::max(std::min(left, static_cast<int>(area.right) - width), static_cast<int>(area.left));
  top = std::max(std::min(top, static_cast<int>(area.bottom) - windowHeight), static_cast<int>(area.top));
  state.Left = left, state.Top = top, state.Width = width, state.Height = windowHeight;
  ShowItem(dialog, idTabs, true);
  ShowWindow(state.Page, SW_SHOW);
  PlaceWindow(dialog, left, top, width, windowHeight);
  ShowWindow(dialog, windowState == kWindowMaximised   ? SW_SHOWMAXIMIZED
                     : windowState == kWindowMinimised ? SW_SHOWMINIMIZED
                                                       : SW_SHOWNORMAL);
}

void ApplyCompactGeometry(HWND dialog) {
  const std::string& message = DialogReport().ExceptionMessage;
  SetDlgItemTextA(dialog, idText, message.c_str());
  HFONT font = DialogFonts().Message;
  const SIZE nonClient = NonClientSize(dialog);
  const int margin = nonClient.cx + 58;
  const int widthLimit = kCompactWidthLimit - margin;
  // The widest line decides the width; the send and clipboard texts must fit too.
  std::istringstream lines(message + "\n" + DialogText(22) + "    " + DialogText(24));
  std::string line;
  int widest = 0;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    widest = std::max(widest, MeasureTextWidth(dialog, font, line.empty() ? " " : line));
  }
  const int textWidth = std::min(widest + 16, widthLimit);
  const int width = std::max(textWidth + margin, 340);
  int textHeight = MeasureTextHeight(dialog, font, message, width - margin);
  const int buttonRow = ButtonHeight(dialog) - 25;
  int height = std::max(textHeight - 39, 0) + nonClient.cy + 86 + buttonRow;
  // A message taller than the work area scrolls inside the window.
  const RECT area = WorkArea();
  const int overflow = height + state.BottomAreaHeight - (area.bottom - area.top);
  if (overflow > 0) {
    const int cut = std::min(overflow, textHeight - LineHeight(dialog));
    textHeight -= cut;
    height -= cut;
  }
  PlaceMessage(dialog, idText, {48, 8, 48 + width - margin, 8 + textHeight}, overflow > 0);
  ShowItem(dialog, idTabs, false);
  ShowWindow(state.Page, SW_HIDE);
  const int left = area.left + (area.right - area.left - width) / 2;
  const int top = area.top + (area.bottom - area.top - height - state.BottomAreaHeight) / 2;
  PlaceWindow(dialog, left, top, width, height + state.BottomAreaHeight);
  ShowWindow(dialog, SW_SHOWNORMAL);
}

void ApplyDialogMode(HWND dialog) {
  if (!Styled())
    for (int id : {idOK, idTerminate, idDetails, idHelp, idSend, idScreenshot, idClipboard}) {
      HWND item = GetDlgItem(dialog, id);
      SetWindowLongA(item, GWL_STYLE, GetWindowLongA(item, GWL_STYLE) & ~BS_FLAT);
    }
  const LONG sizing = WS_THICKFRAME | WS_MAXIMIZEBOX | (Styled() ? 0 : WS_SYSMENU);
  LONG style = GetWindowLongA(dialog, GWL_STYLE);
  style = state.DetailedMode ? style | sizing : style & ~(WS_THICKFRAME | WS_MAXIMIZEBOX | WS_SYSMENU);
  SetWindowLongA(dialog, GWL_STYLE, style);
  SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  SetDlgItemTextA(dialog, idDetails,
                  (state.DetailedMode ? "<< " + DialogText(20) : DialogText(20) + " >>").c_str());
  if (state.DetailedMode) ApplyDetailedGeometry(dialog);
  else ApplyCompactGeometry(dialog);
}

// The introduction above the tabs; it scrolls when the window is too narrow for it.
void PlaceIntroduction(HWND dialog, int width) {
  constexpr int kHeight = 42;
  PlaceMessage(dialog, idText, {48, 8, 48 + width, 8 + kHeight},
               MeasureTextHeight(dialog, DialogFonts().Message, DialogText(4), width) > kHeight);
}

void LayOut(HWND dialog, int clientWidth, int clientHeight) {
  const int dx = clientWidth - 466, dy = clientHeight - 252;
  HWND tabs = GetDlgItem(dialog, idTabs);
  RECT keep{6, 80, 451 + dx + 5, 131 + dy - state.BottomAreaHeight + 69};
  RECT client{0, 0, clientWidth, clientHeight};
  HRGN repaint = CreateRectRgnIndirect(&client), kept = CreateRectRgnIndirect(&keep);
  CombineRgn(repaint, repaint, kept, RGN_DIFF);
  InvalidateRgn(dialog, repaint, TRUE);
  DeleteObject(repaint);
  DeleteObject(kept);
  const int buttonHeight = ButtonHeight(dialog);
  const int rowY = clientHeight - state.BottomAreaHeight - buttonHeight - 7;
  SetWindowPos(tabs, nullptr, 4, 52, 451 + dx + 7, std::max(0, rowY - 52 - 6), SWP_NOZORDER | SWP_NOACTIVATE);
  if (state.DetailedMode) PlaceIntroduction(dialog, 410 + dx);
  int okX = (clientWidth - state.ButtonWidth) / 2;
  const bool terminate = TerminateOffered();
  PlaceItem(dialog, idTerminate, 5, rowY, state.ButtonWidth, buttonHeight);
  ShowItem(dialog, idTerminate, terminate);
  const int helpX = terminate ? state.ButtonWidth + 13 : 5;
  const bool help = Options().DialogOptions() & doShowHelp;
  if (help && helpX + state.ButtonWidth + 8 > okX) okX = helpX + state.ButtonWidth + 8;
  PlaceItem(dialog, idHelp, helpX, rowY, state.ButtonWidth, buttonHeight);
  PlaceItem(dialog, idOK, okX, rowY, state.ButtonWidth, buttonHeight);
  ShowItem(dialog, idLine, false);
  const int checkY = rowY + buttonHeight + 9;
  const int half = (clientWidth - 8) / 2;
  PlaceItem(dialog, idSend, 4, checkY, half, state.CheckRowHeight);
  PlaceItem(dialog, idClipboard, clientWidth - half - 4, checkY, half, state.CheckRowHeight);
  PlaceItem(dialog, idScreenshot, 23, checkY + state.CheckRowHeight, clientWidth / 2, state.CheckRowHeight);
  const int linkWidth = MeasureTextWidth(dialog, DialogFonts().MessageBoldUnderline, DialogText(25));
  const int linkTop = checkY + (state.CanCopyToClipboard ? state.CheckRowHeight : 0);
  state.LinkRect = {clientWidth - 4 - linkWidth, linkTop, clientWidth - 4, linkTop + LineHeight(dialog)};
  PlaceItem(dialog, idDetails, clientWidth - state.ButtonWidth - 5, rowY, state.ButtonWidth, buttonHeight);
  ShowItem(dialog, idDetails, (Options().DialogOptions() & doShowDetails) && !ReShown);
  if (IsZoomed(dialog)) {
    state.WindowState = kWindowMaximised;
  } else if (IsIconic(dialog)) {
    state.WindowState = kWindowMinimised;
  } else if (state.DetailedMode) {
    state.WindowState = kWindowNormal;
    RECT window;
    GetWindowRect(dialog, &window);
    state.Width = window.right - window.left;
    state.Height = window.bottom - window.top;
    state.SizeRemembered = true;
  }
  FitPage(dialog);
}

void InitTabs(HWND dialog) {
  HWND tabs = GetDlgItem(dialog, idTabs);
  SendMessageA(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFonts().Message), FALSE);
  if (Styled()) UseStyledTabs(tabs, state.Background);
  state.TabPages = {0, 1};
  const uint8_t logOptions = Options().LogOptions();
  if (logOptions & loModulesAndProcesses) state.TabPages.insert(state.TabPages.end(), {2, 3});
  if (logOptions & loAssemblerAndCPU) state.TabPages.insert(state.TabPages.end(), {4, 5});
  for (size_t i = 0; i < state.TabPages.size(); ++i) {
    std::string text = DialogText(5 + 2 * state.TabPages[i]);
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
}

int FirstPage() {
  const int page = Options().ActivePage();
  const uint8_t logOptions = Options().LogOptions();
  if (page > 5 || ((page == 2 || page == 3) && !(logOptions & loModulesAndProcesses)) ||
      ((page == 4 || page == 5) && !(logOptions & loAssemblerAndCPU)))
    return 0;
  return page;
}

void InitCheckBoxes(HWND dialog) {
  const uint16_t options = Options().DialogOptions();
  CheckDlgButton(dialog, idSend, SendChosen && (options & doSendChecked) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, idScreenshot,
                 ScreenshotChosen && (options & doScreenshotChecked) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, idClipboard, BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, idScreenshot), IsDlgButtonChecked(dialog, idSend) == BST_CHECKED);
  ShowItem(dialog, idSend, state.CanSend);
  ShowItem(dialog, idScreenshot, state.CanSend && state.CanAttachScreenshot);
  ShowItem(dialog, idClipboard, state.CanCopyToClipboard);
}

void InitTexts(HWND dialog) {
  const TDialogFonts& fonts = DialogFonts();
  SetMessageTextAndFont(dialog, idText, DialogReport().ExceptionMessage, fonts.Message);
  SetItemTextAndFont(dialog, idOK, DialogText(17), fonts.Message);
  SetItemTextAndFont(dialog, idTerminate, DialogText(Options().TerminateBtnOperation() == 1 ? 18 : 19), fonts.Message);
  SetItemTextAndFont(dialog, idHelp, DialogText(21), fonts.Message);
  ShowItem(dialog, idHelp, Options().DialogOptions() & doShowHelp);
  SetItemTextAndFont(dialog, idDetails, DialogText(20), fonts.Message);
  SetItemTextAndFont(dialog, idSend, DialogText(22), fonts.Message);
  SetItemTextAndFont(dialog, idScreenshot, DialogText(23), fonts.Message);
  SetItemTextAndFont(dialog, idClipboard, DialogText(24), fonts.Message);
  SetWindowTextA(dialog, DialogText(3).c_str());
}

void InitDialog(HWND dialog) {
  state = TDetailedState{};
  CurrentDialog = dialog;
  SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
  const uint16_t options = Options().DialogOptions();
  TopMostRequested = options & doTopMost;
  if (TopMostRequested) SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (Styled()) {
    CaptionMetric = SM_CYSMCAPTION;
  } else {
    SetWindowLongA(dialog, GWL_EXSTYLE, GetWindowLongA(dialog, GWL_EXSTYLE) & ~WS_EX_TOOLWINDOW);
    CaptionMetric = SM_CYCAPTION;
  }
  state.CanSend = DialogCanSend();
  state.CanAttachScreenshot = (Options().SendOptions() & soAttachScreenshot) && state.CanSend &&
                              (options & doShowScreenshotCheck);
  state.CanCopyToClipboard = options & doShowCopyToClipboard;
  state.HasSupportLink = !TrimmedText(Options().SupportURL()).empty();
  CreateDialogFonts(dialog);
  state.CheckRowHeight = std::max(16, LineHeight(dialog) + 2);
  state.ButtonWidth = WidestButton(dialog);
  if ((state.CanSend && state.CanAttachScreenshot) || (state.CanCopyToClipboard && state.HasSupportLink))
    state.BottomAreaHeight = 2 * state.CheckRowHeight + 2;
  else if (state.CanSend || state.CanAttachScreenshot || state.CanCopyToClipboard || state.HasSupportLink)
    state.BottomAreaHeight = state.CheckRowHeight + 4;
  SetForegroundWindow(dialog);
  state.DetailedMode = ReShown || (options & doDetailsExpanded);
  state.ErrorBitmap = LoadBitmapA(DialogResourceModule(), "VX_Error");
  state.Background = Styled() ? CreateSolidBrush(RGB(212, 208, 200)) : CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  state.White = CreateSolidBrush(RGB(255, 255, 255));
  InitTexts(dialog);
  InitCheckBoxes(dialog);
  InitTabs(dialog);
  const int page = FirstPage();
  SetFocus(GetDlgItem(dialog, idOK));
  OpenPage(dialog, page);
  const auto tab = std::find(state.TabPages.begin(), state.TabPages.end(), page) - state.TabPages.begin();
  SendDlgItemMessageA(dialog, idTabs, TCM_SETCURSEL, tab, 0);
  ApplyDialogMode(dialog);
  StartPaintCheck(dialog);
  SetAutoCloseTimer(dialog);
  SetAutoTopMost(dialog);
  state.PageKeys = SetWindowsHookExA(WH_GETMESSAGE, PageKeyHook, nullptr, GetCurrentThreadId());
}

void RunCustomButton(HWND dialog) {
  if (!CustomButtonClosesDialog()) return;
  DialogKind = dkNone;
  EndDialog(dialog, 0);
}

void Command(HWND dialog, int id) {
  ResetAutoCloseTimer();
  switch (id) {
    case idOK:
      DialogKind = dkNone;
      EndDialog(dialog, 0);
      break;
    case idTerminate:
      DialogKind = dkNone;
      TerminateChosen = true;
      EndDialog(dialog, 0);
      break;
    case idDetails:
      if (state.DetailedMode) SaveGeometry();
      state.DetailedMode = !state.DetailedMode;
      InvalidateRect(dialog, nullptr, TRUE);
      ApplyDialogMode(dialog);
      break;
    case idHelp:
      RunCustomButton(dialog);
      break;
    case idSend:
      EnableWindow(GetDlgItem(dialog, idScreenshot), IsDlgButtonChecked(dialog, idSend) == BST_CHECKED);
      break;
  }
}

void Paint(HWND dialog) {
  DialogPainted = true;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(dialog, &paint);
  DrawTransparentBitmap(dc, state.ErrorBitmap, 8, 8, 32, 32);
  if (state.HasSupportLink) {
    FillRect(dc, &state.LinkRect, state.Background);
    HGDIOBJ oldFont = SelectObject(dc, DialogFonts().MessageBoldUnderline);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 128));
    const std::string link = DialogText(25);
    DrawTextA(dc, link.c_str(), -1, &state.LinkRect, DT_SINGLELINE | DT_NOPREFIX | DT_RIGHT);
    SelectObject(dc, oldFont);
  }
  EndPaint(dialog, &paint);
}

void MouseMove(HWND dialog, LPARAM position) {
  const POINT point{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
  const bool hover = state.HasSupportLink && PtInRect(&state.LinkRect, point);
  if (hover != state.LinkHover) InvalidateRect(dialog, &state.LinkRect, FALSE);
  state.LinkHover = hover;
}

void OpenSupportPage(HWND dialog) {
  TopMostRequested = false;
  SetWindowPos(dialog, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ShellExecuteA(nullptr, "open", TrimmedText(Options().SupportURL()).c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

void Destroy(HWND dialog) {
  if (state.PageKeys) UnhookWindowsHookEx(state.PageKeys);
  state.PageKeys = nullptr;
  UnsetAutoCloseTimer(dialog);
  UnsetAutoTopMost(dialog);
  SendChosen = IsDlgButtonChecked(dialog, idSend) == BST_CHECKED;
  ScreenshotChosen = IsDlgButtonChecked(dialog, idScreenshot) == BST_CHECKED;
  ClipboardChosen = IsDlgButtonChecked(dialog, idClipboard) == BST_CHECKED;
  DestroyDialogFonts();
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(state.Background), static_cast<HGDIOBJ>(state.White),
                         static_cast<HGDIOBJ>(state.ErrorBitmap)})
    if (object) DeleteObject(object);
  if (state.Page) DestroyWindow(state.Page);
  state.Page = nullptr;
  if (state.DetailedMode) SaveGeometry();
}

INT_PTR ControlColour(WPARAM dc, UINT message) {
  if (!Styled()) return FALSE;
  if (message == WM_CTLCOLORSTATIC) {
    SetBkMode(reinterpret_cast<HDC>(dc), TRANSPARENT);
    SetTextColor(reinterpret_cast<HDC>(dc), RGB(0, 0, 0));
  }
  return reinterpret_cast<INT_PTR>(state.Background);
}

INT_PTR CALLBACK DetailedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsUserInputMessage(message)) ResetAutoCloseTimer();
  switch (message) {
    case WM_INITDIALOG:
      InitDialog(dialog);
      return FALSE;
    case WM_SIZE:
      if (CurrentDialog == dialog) LayOut(dialog, LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    case WM_GETMINMAXINFO:
      if (CurrentDialog != dialog || !state.DetailedMode) return FALSE;
      LimitResizing(dialog, *reinterpret_cast<MINMAXINFO*>(lParam));
      return TRUE;
    case WM_MOVE:
      if (CurrentDialog == dialog && state.DetailedMode && !IsZoomed(dialog) && !IsIconic(dialog)) {
        RECT window;
        GetWindowRect(dialog, &window);
        state.Left = window.left, state.Top = window.top;
      }
      return TRUE;
    case WM_PAINT:
      Paint(dialog);
      return TRUE;
    case WM_NOTIFY: {
      const NMHDR& header = *reinterpret_cast<const NMHDR*>(lParam);
      if (IsUserNotification(header)) ResetAutoCloseTimer();
      if (header.idFrom == idTabs && header.code == TCN_SELCHANGE) {
        const auto tab = static_cast<size_t>(SendDlgItemMessageA(dialog, idTabs, TCM_GETCURSEL, 0, 0));
        if (tab < state.TabPages.size()) OpenPage(dialog, state.TabPages[tab]);
      }
      return TRUE;
    }
    case WM_NCPAINT:
    case WM_NCACTIVATE:
      return StyledCaptionAnswer(dialog, message, wParam, DialogText(3));
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) Command(dialog, LOWORD(wParam));
      return TRUE;
    case WM_TIMER:
      return CheckPainted(dialog, wParam);
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return ControlColour(wParam, message);
    case WM_DRAWITEM:
      if (wParam != idTabs) return FALSE;
      DrawStyledTab(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), state.Background);
      return TRUE;
    case WM_MOUSEMOVE:
      MouseMove(dialog, lParam);
      return TRUE;
    case WM_SETCURSOR:
      return SetLinkCursor(dialog, state.LinkHover);
    case WM_LBUTTONUP:
      if (state.LinkHover) OpenSupportPage(dialog);
      return TRUE;
    case WM_DESTROY:
      Destroy(dialog);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void ShowDetailedDialog() {
  DialogBoxParamA(DialogResourceModule(), "VX_Dialog", nullptr, DetailedDialogProc, 0);
}
