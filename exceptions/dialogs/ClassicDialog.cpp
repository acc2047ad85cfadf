#include "dialogs/ClassicDialog.h"

#include <windows.h>

#include <algorithm>
#include <climits>

#include "capture/Dispatcher.h"
#include "dialogs/DialogFonts.h"
#include "dialogs/DialogPainting.h"
#include "dialogs/DialogState.h"
#include "dialogs/DialogTimers.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/UserInputToLog.h"
#include "options/IniAccess.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/RemadeAfterExit.h"

namespace {

enum : int {
  idHeader = 102, idMessage = 103, idTerminate = 104, idTellUs = 105, idReportNote = 106, idContents = 107,
  idDoingLabel = 108, idDoing = 109, idEmailLabel = 110, idEmail = 111,
  idSend = 1000, idDontSend = 1001, idHelp = 1002
};
constexpr int kTextWidth = 397;
constexpr int kHeaderWidth = 356;
constexpr int kBandHeight = 51;
constexpr int kClientWidth = 413;
constexpr int kWindowWidth = 419;

struct TClassicState {
  bool CanSend = false;
  RECT LinkRect{};
  bool LinkHover = false;
  HBITMAP ErrorBitmap = nullptr;
  HBRUSH Background = nullptr;
};
TClassicState state;
const TRemadeAfterExit stateRemade(state);
bool descriptionAdded = false;

int Border() { return GetSystemMetrics(SM_CYBORDER); }

int ButtonWidth(HWND dialog, const std::string& text) {
  std::string plain = text;
  plain.erase(std::remove(plain.begin(), plain.end(), '&'), plain.end());
  return std::max(75, MeasureTextWidth(dialog, DialogFonts().Message, plain) + 4 * Border() + 16);
}

// Places a text item at (8, y) and returns its height.
int PlaceText(HWND dialog, int id, int y, int width, HFONT font) {
  const int height = MeasureTextHeight(dialog, font, ItemText(dialog, id), width);
  PlaceItem(dialog, id, 8, y, width, height);
  return height;
}

void SetTexts(HWND dialog) {
  const TDialogFonts& fonts = DialogFonts();
  SetItemTextAndFont(dialog, idHeader, DialogText(26), fonts.MessageBold);
  SetMessageTextAndFont(dialog, idMessage, DialogReport().ExceptionMessage, fonts.Message);
  const uint8_t operation = DialogOptionsInForce().TerminateBtnOperation();
  SetItemTextAndFont(dialog, idTerminate, DialogText(operation == 1 ? 28 : 27), fonts.Message);
  SetItemTextAndFont(dialog, idTellUs, DialogText(29), fonts.MessageBold);
  SetItemTextAndFont(dialog, idReportNote, DialogText(30), fonts.Message);
  SetItemTextAndFont(dialog, idContents, TrimmedText(DialogText(31)) + " ", fonts.Message);
  SetItemTextAndFont(dialog, idDoingLabel, DialogText(33), fonts.Message);
  SetItemTextAndFont(dialog, idDoing, descriptionAdded ? UserStepsText : "", fonts.FixedA);
  SetItemTextAndFont(dialog, idEmailLabel, DialogText(34) + " ", fonts.Message);
  SetItemTextAndFont(dialog, idEmail, ReadIniString(VeltrixIniFileName, "User", "Email", ""), fonts.Message);
  SetItemTextAndFont(dialog, idHelp, DialogText(21), fonts.Message);
  SetItemTextAndFont(dialog, idSend, DialogText(35), fonts.Message);
  SetItemTextAndFont(dialog, idDontSend, DialogText(SendChosen && state.CanSend ? 36 : 17), fonts.Message);
  SetWindowTextA(dialog, DialogText(3).c_str());
}

// The message at (8, y), scrolling when it is taller than `heightLimit`; returns its height.
int PlaceExceptionMessage(HWND dialog, int y, int heightLimit) {
  const int height = MeasureTextHeight(dialog, DialogFonts().Message, DialogReport().ExceptionMessage, kTextWidth);
  const int shown = std::min(height, heightLimit);
  PlaceMessage(dialog, idMessage, {8, y, 8 + kTextWidth, y + shown}, height > heightLimit);
  return shown;
}

// Lays the items out from the top down, the message at most `messageHeightLimit` high;
// returns the client height.
int LayOut(HWND dialog, int messageHeightLimit) {
  const TVeltrixModuleOptions& options = DialogOptionsInForce();
  const TDialogFonts& fonts = DialogFonts();
  const int headerHeight = MeasureTextHeight(dialog, fonts.MessageBold, ItemText(dialog, idHeader), kHeaderWidth);
  PlaceItem(dialog, idHeader, 8, std::max(0, (kBandHeight - headerHeight) / 2), kHeaderWidth, headerHeight);
  int y = kBandHeight + 8;
  y += PlaceExceptionMessage(dialog, y, messageHeightLimit);
  const bool terminate = options.TerminateBtnOperation() != 0 &&
                         DialogReport().HandledExceptionCount > options.TerminateBtnAfter();
  if (terminate) {
    y += 10;
    y += PlaceText(dialog, idTerminate, y, kTextWidth, fonts.Message);
  }
  ShowItem(dialog, idTerminate, terminate);
  if (state.CanSend) {
    y += 10;
    y += PlaceText(dialog, idTellUs, y, kTextWidth, fonts.MessageBold);
    y += 2;
    y += PlaceText(dialog, idReportNote, y, kTextWidth, fonts.Message);
  }
  ShowItem(dialog, idTellUs, state.CanSend);
  ShowItem(dialog, idReportNote, state.CanSend);
  const bool details = options.DialogOptions() & doShowDetails;
  if (details) {
    y += 12;
    const int width = MeasureTextWidth(dialog, fonts.Message, ItemText(dialog, idContents));
    const int height = MeasureTextHeight(dialog, fonts.Message, ItemText(dialog, idContents), width + 1);
    PlaceItem(dialog, idContents, 8, y, width + 1, height);
    const std::string link = DialogText(32);
    const int linkHeight = MeasureTextHeight(dialog, fonts.MessageUnderline, link, 10000);
    const int linkWidth = MeasureTextWidth(dialog, fonts.MessageUnderline, link) + 1;
    // A link that does not fit beside its label goes to the next line.
    const bool besideLabel = width + linkWidth <= kTextWidth;
    const int linkLeft = besideLabel ? 8 + width : 8;
    const int linkTop = besideLabel ? y : y + height;
    state.LinkRect = {linkLeft, linkTop, linkLeft + linkWidth, linkTop + linkHeight};
    y = state.LinkRect.bottom > y + height ? static_cast<int>(state.LinkRect.bottom) : y + height;
  }
  ShowItem(dialog, idContents, details);
  int lineHeight = MeasureTextHeight(dialog, fonts.Message, "O", 10000);
  const bool askDoing = options.LogOptions() & loAskReproduceSteps;
  if (askDoing) {
    y += 12;
    y += PlaceText(dialog, idDoingLabel, y, kTextWidth, fonts.Message);
    y += 2;
    lineHeight = MeasureTextHeight(dialog, fonts.FixedA, "O", 10000);
    const int height = 8 * Border() + 4 * lineHeight;
    PlaceItem(dialog, idDoing, 8, y, kTextWidth, height);
    y += height;
  }
  ShowItem(dialog, idDoingLabel, askDoing);
  ShowItem(dialog, idDoing, askDoing);
  if (state.CanSend) {
    y += 12;
    const int width = MeasureTextWidth(dialog, fonts.Message, ItemText(dialog, idEmailLabel));
    const int editHeight = MeasureTextHeight(dialog, fonts.Message, "O", 10000) + 8 * Border();
    PlaceItem(dialog, idEmail, 8 + width, y, kTextWidth - width, editHeight);
    PlaceItem(dialog, idEmailLabel, 8, y + 4 * Border(), width, editHeight - 4 * Border());
    y += editHeight;
  }
  ShowItem(dialog, idEmailLabel, state.CanSend);
  ShowItem(dialog, idEmail, state.CanSend);
  y += 12;
  const int buttonHeight = 4 * Border() + MeasureTextHeight(dialog, fonts.Message, "O", 10000) + 6;
  PlaceItem(dialog, idHelp, 8, y, ButtonWidth(dialog, ItemText(dialog, idHelp)), buttonHeight);
  ShowItem(dialog, idHelp, options.DialogOptions() & doShowHelp);
  const int dontWidth = ButtonWidth(dialog, ItemText(dialog, idDontSend));
  const int sendWidth = ButtonWidth(dialog, ItemText(dialog, idSend));
  PlaceItem(dialog, idDontSend, 8 + kTextWidth - dontWidth, y, dontWidth, buttonHeight);
  PlaceItem(dialog, idSend, kTextWidth - dontWidth - sendWidth, y, sendWidth, buttonHeight);
  return y + buttonHeight + 10;
}

SIZE NonClientSize(HWND dialog) {
  RECT window, client;
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  return {(window.right - window.left) - client.right, (window.bottom - window.top) - client.bottom};
}

// Lays the dialog out and centres it in the work area; a message that would make it taller
// than the work area scrolls. The last layout comes after the window got its size: sizing
// the window scrolls a message that scrolls already.
void LayOutAndCentre(HWND dialog) {
  const SIZE nonClient = NonClientSize(dialog);
  const RECT area = WorkArea();
  const int areaHeight = area.bottom - area.top;
  int messageLimit = INT_MAX;
  int height = LayOut(dialog, messageLimit) + nonClient.cy;
  if (height > areaHeight) {
    const int full = MeasureTextHeight(dialog, DialogFonts().Message, DialogReport().ExceptionMessage, kTextWidth);
    const int smallest = 2 * MeasureTextHeight(dialog, DialogFonts().Message, "O", 10000);
    messageLimit = std::max(smallest, full - (height - areaHeight));
    height -= full - messageLimit;
  }
  const int width = kWindowWidth + nonClient.cx - (kWindowWidth - kClientWidth);
  SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + std::max(0, (areaHeight - height) / 2), width, height, SWP_NOZORDER);
  if (messageLimit != INT_MAX) LayOut(dialog, messageLimit);
}

void InitDialog(HWND dialog) {
  PrepareDialogWindow(dialog, true);
  CreateDialogFonts(dialog);
  state = TClassicState{};
  state.CanSend = DialogCanSend();
  state.ErrorBitmap = LoadBitmapA(DialogResourceModule(), "VX_Error");
  state.Background = GetSysColorBrush(COLOR_BTNFACE);
  SetTexts(dialog);
  if (!state.CanSend) {
    ShowItem(dialog, idSend, false);
    EnableWindow(GetDlgItem(dialog, idSend), FALSE);
    SendDlgItemMessageA(dialog, idSend, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendDlgItemMessageA(dialog, idDontSend, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SendMessageA(dialog, DM_SETDEFID, idDontSend, 0);
    SetFocus(GetDlgItem(dialog, idDontSend));
  }
  LayOutAndCentre(dialog);
  // The first field after the message, which is a Tab stop itself only when it scrolls.
  if (state.CanSend) SetFocus(GetNextDlgTabItem(dialog, GetDlgItem(dialog, idMessage), FALSE));
  StartPaintCheck(dialog);
  SetAutoCloseTimer(dialog);
  SetAutoTopMost(dialog);
}

bool ValidEmail(HWND dialog) {
  const std::string email = TrimmedText(ItemText(dialog, idEmail));
  if (email.empty()) return true;
  if (email.find('@') == std::string::npos || email.find('.') == std::string::npos) {
    MessageBoxA(dialog, DialogText(157).c_str(), DialogText(2).c_str(),
                MB_OK | MB_ICONHAND | MB_TASKMODAL | MB_TOPMOST | MB_SERVICE_NOTIFICATION);
    ResetAutoCloseTimer();  // the answer is the user's input
    return false;
  }
  if (DialogReport().StoreUserEmail) DialogReport().StoreUserEmail(email);
  WriteIniString(VeltrixIniFileName, "User", "Email", email);
  return true;
}

void AddDescription(HWND dialog) {
  if (descriptionAdded) return;
  const std::string description = TrimmedText(ItemText(dialog, idDoing));
  if (description.empty()) return;
  UserStepsText = description;
  AddTextToLog(7, DialogText(123), description);
  descriptionAdded = true;
}

// What the user typed goes into the report and the INI file on every way out of the
// dialog; false, with the dialog staying open, for a refused address.
bool KeepUserInput(HWND dialog) {
  if (!ValidEmail(dialog)) return false;
  AddDescription(dialog);
  return true;
}

void Finish(HWND dialog) {
  if (!KeepUserInput(dialog)) return;
  if (!TerminateChosen) TerminateChosen = IsDlgButtonChecked(dialog, idTerminate) == BST_CHECKED;
  EndDialog(dialog, 0);
}

void RunCustomButton(HWND dialog) {
  if (!CustomButtonClosesDialog() || !KeepUserInput(dialog)) return;
  DialogKind = dkNone;
  EndDialog(dialog, 0);
}

void Command(HWND dialog, int id) {
  switch (id) {
    case idSend:
      SendChosen = true;
      DialogKind = dkNone;
      Finish(dialog);
      break;
    case idDontSend:
    case IDCANCEL:
      if (state.CanSend) SendChosen = false;
      DialogKind = dkNone;
      Finish(dialog);
      break;
    case idHelp:
      RunCustomButton(dialog);
      break;
  }
}

void Paint(HWND dialog) {
  DialogPainted = true;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(dialog, &paint);
  RECT band{0, 0, kClientWidth, kBandHeight};
  FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FrameRect(dc, &band, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DrawTransparentBitmap(dc, state.ErrorBitmap, 372, 9, 32, 32);
  if (DialogOptionsInForce().DialogOptions() & doShowDetails) {
    FillRect(dc, &state.LinkRect, state.Background);
    HGDIOBJ oldFont = SelectObject(dc, DialogFonts().MessageUnderline);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 255));
    const std::string link = DialogText(32);
    DrawTextA(dc, link.c_str(), -1, &state.LinkRect, DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
  }
  EndPaint(dialog, &paint);
}

void MouseMove(HWND dialog, LPARAM position) {
  const POINT point{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
  const bool hover = (DialogOptionsInForce().DialogOptions() & doShowDetails) && PtInRect(&state.LinkRect, point);
  if (hover) SetCursor(LoadCursor(nullptr, IDC_HAND));
  if (hover != state.LinkHover) InvalidateRect(dialog, &state.LinkRect, FALSE);
  state.LinkHover = hover;
}

void Destroy(HWND dialog) {
  UnsetAutoCloseTimer(dialog);
  UnsetAutoTopMost(dialog);
  DestroyDialogFonts();
  if (state.ErrorBitmap) DeleteObject(state.ErrorBitmap);
  state.ErrorBitmap = nullptr;
}

INT_PTR CALLBACK ClassicDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsUserInputMessage(message) || message == WM_COMMAND ||
      (message == WM_NOTIFY && IsUserNotification(*reinterpret_cast<const NMHDR*>(lParam))))
    ResetAutoCloseTimer();
  switch (message) {
    case WM_INITDIALOG:
      InitDialog(dialog);
      return FALSE;
    case WM_PAINT:
      Paint(dialog);
      return TRUE;
    case WM_CTLCOLORSTATIC:
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != idHeader) return FALSE;
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) Command(dialog, LOWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      DialogKind = dkNone;
      Finish(dialog);
      return TRUE;
    case WM_MOUSEMOVE:
      MouseMove(dialog, lParam);
      return TRUE;
    case WM_SETCURSOR:
      return SetLinkCursor(dialog, state.LinkHover);
    case WM_LBUTTONUP:
      if (!state.LinkHover) return FALSE;
      if (!KeepUserInput(dialog)) return TRUE;
      DialogKind = dkDetailed;
      EndDialog(dialog, 0);
      return TRUE;
    case WM_TIMER:
      return CheckPainted(dialog, wParam);
    case WM_DESTROY:
      Destroy(dialog);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void ShowClassicDialog() {
  DialogBoxParamA(DialogResourceModule(), "VX_MS_Dialog", nullptr, ClassicDialogProc, 0);
}

void ResetClassicDescription() { descriptionAdded = false; }
