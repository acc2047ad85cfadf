/*
 * Forms are top-level container windows that register with the application, run their own modal
 * loop, route menu and action commands, and handle the keys passed to IsDialogKey. ShowModal
 * disables the thread's other visible, enabled windows and pumps messages until ModalResult is
 * set. A guard object then restores those windows and the previous activation, even when an
 * exception leaves the loop. Commands and hints are looked up in the main menu first, then in the
 * action lists among the form's components. lastFocus_ carries the focus across deactivation.
 */
#include "ui/Form.h"

#include <cctype>

#include "rt/StandardErrors.h"
#include "ui/Action.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/FindDialog.h"
#include "ui/Menu.h"
#include "ui/PageControl.h"
#include "ui/StatusBar.h"

namespace {
// A held key acts once: its repeated key-downs (bit 30 of lParam: the key was down before)
// press no button, so that a key held on a dialog it closed does not press the button of
// the window behind it over and over.
bool IsHeldKeyRepeat(const MSG& message) { return (message.lParam & (1 << 30)) != 0; }

// A form owned by a control takes that control's top-level window as its owner window; any other
// owner gives no owner window.
HWND OwnerWindowOf(TComponent* owner) {
  auto* control = dynamic_cast<TControl*>(owner);
  return control && control->Handle() ? GetAncestor(control->Handle(), GA_ROOT) : nullptr;
}

// Visits every descendant depth first, each one before its own children.
template <class Visit>
void ForEachControl(const TControl* parent, Visit visit) {
  for (TControl* child : parent->Controls()) {
    visit(child);
    ForEachControl(child, visit);
  }
}

// Every style other than bsDialog and bsSingle gets a resizable overlapped window.
DWORD StyleOf(TFormBorderStyle style) {
  switch (style) {
    case bsDialog: return WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    case bsSingle: return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    default: return WS_OVERLAPPEDWINDOW;
  }
}

// Called for each top-level window of the thread, and returning TRUE keeps the enumeration going.
// Hidden and already disabled windows are skipped, so ShowModal re-enables only what it disabled.
BOOL CALLBACK CollectEnabledWindow(HWND window, LPARAM list) {
  if (IsWindowVisible(window) && IsWindowEnabled(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

DWORD ExStyleOf(TFormBorderStyle style) {
  // WS_EX_CONTROLPARENT lets tab navigation step into the controls of child containers.
  return WS_EX_CONTROLPARENT | (style == bsDialog ? WS_EX_DLGMODALFRAME : 0);
}
}  // namespace

TForm::TForm(TComponent* owner) : TControl(owner, nullptr) {
  // The window starts at 320 by 240 at the system's default place; ApplyPosition may move it on
  // the first Show.
  CreateHandle(ContainerWindowClass(), "", StyleOf(borderStyle_) | WS_CLIPCHILDREN, ExStyleOf(borderStyle_), 320,
               240, OwnerWindowOf(owner));
  Application->AddForm(this);
}

TForm::~TForm() { Application->RemoveForm(this); }

// BeforeDestruction runs while the object is still whole, so OnDestroy can still reach the derived
// class; inside the destructor it would be too late.
void TForm::Deleter::operator()(TForm* form) const {
  form->BeforeDestruction();
  delete form;
}

void TForm::AfterConstruction() {
  // The flag keeps OnCreate to one run. An exception from the handler goes to the application
  // instead of reaching the caller.
  if (created_) return;
  created_ = true;
  try {
    if (OnCreate) OnCreate(this);
  } catch (...) {
    Application->HandleException(this);
  }
}

void TForm::BeforeDestruction() {
  if (destroyed_) return;
  destroyed_ = true;
  try {
    if (OnDestroy) OnDestroy(this);
  } catch (...) {
    Application->HandleException(this);
  }
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  borderStyle_ = style;
  // Of the old style only WS_VISIBLE is kept, so a shown form stays shown; SWP_FRAMECHANGED makes
  // the system recompute the frame for the new styles.
  DWORD visible = GetWindowLongA(Handle(), GWL_STYLE) & WS_VISIBLE;
  SetWindowLongA(Handle(), GWL_STYLE, StyleOf(style) | WS_CLIPCHILDREN | visible);
  SetWindowLongA(Handle(), GWL_EXSTYLE, ExStyleOf(style));
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void TForm::SetMenu(TMainMenu* menu) {
  menu_ = menu;
  ::SetMenu(Handle(), menu ? menu->Handle() : nullptr);
}

void TForm::SetClientSize(int width, int height) {
  RECT r{0, 0, width, height};
  // Grows the client rectangle by the frame and caption of the current styles, and by a menu bar
  // only when a menu is set.
  AdjustWindowRectEx(&r, GetWindowLongA(Handle(), GWL_STYLE), menu_ != nullptr, GetWindowLongA(Handle(), GWL_EXSTYLE));
  SetBounds(Left(), Top(), r.right - r.left, r.bottom - r.top);
}

void TForm::ApplyPosition() {
  if (Position != poScreenCenter) return;
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // Centres in the work area, which excludes the taskbar. A 400-pixel-wide form in a 1280-pixel
  // work area starting at 0 gets left (1280 - 400) / 2 = 440.
  SetBounds(work.left + (work.right - work.left - Width()) / 2, work.top + (work.bottom - work.top - Height()) / 2,
            Width(), Height());
}

void TForm::Show() {
  // Positioning happens only on the first Show, so a form the user moved keeps its place when
  // shown again.
  if (!shownOnce_) {
    shownOnce_ = true;
    ApplyPosition();
  }
  ShowWindow(Handle(), SW_SHOW);
  SetForegroundWindow(Handle());
  if (OnShow) OnShow(this);
}

void TForm::Hide() { ShowWindow(Handle(), SW_HIDE); }

TModalResult TForm::ShowModal() {
  // A visible form would be collected below and disabled with the rest, and a nested call would
  // disturb the first call's list.
  if (Visible() || modal_) throw EInvalidOperation("Cannot make a visible window modal");
  std::vector<HWND> disabled;
  // The list is collected before the form is shown, so the form itself is not in it.
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow, reinterpret_cast<LPARAM>(&disabled));
  // Remembered so that activation returns there once the form is hidden.
  HWND previous = GetActiveWindow();
  for (HWND window : disabled) EnableWindow(window, FALSE);
  // Restore's destructor runs on every exit, including an exception from HandleMessage. It
  // re-enables the windows before hiding the form, so the system has an enabled window to pass
  // activation to.
  struct Restore {
    TForm* form;
    std::vector<HWND>& windows;
    HWND previous;
    ~Restore() {
      for (HWND window : windows) EnableWindow(window, TRUE);
      form->Hide();
      form->modal_ = false;
      if (previous && IsWindow(previous)) SetActiveWindow(previous);
    }
  } restore{this, disabled, previous};
  modal_ = true;
  ModalResult = mrNone;
  // Minimized, a modal form would leave the program's other windows disabled with nothing
  // in view to answer.
  SetWindowLongA(Handle(), GWL_STYLE, GetWindowLongA(Handle(), GWL_STYLE) & ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  // SWP_FRAMECHANGED applies the removed boxes; the form is not activated here because Show does
  // that.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  Show();
  // Each pass handles one message. A button or Close that sets ModalResult ends the loop unless
  // CloseModal resets it.
  while (ModalResult == mrNone) {
    Application->HandleMessage();
    // When the program is ending, the modal form reports mrCancel.
    if (Application->Terminated()) {
      ModalResult = mrCancel;
      break;
    }
    // CloseModal can veto by putting ModalResult back to mrNone, and the loop goes on.
    if (ModalResult != mrNone) CloseModal();
  }
  return ModalResult;
}

void TForm::CloseModal() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  TCloseAction action = caHide;
  if (canClose && OnClose) OnClose(this, action);
  // OnClose runs only when OnCloseQuery allowed closing; a refusal or caNone cancels the result.
  if (!canClose || action == caNone) ModalResult = mrNone;
}

void TForm::Close() {
  // Closing a modal form (WM_CLOSE from the title bar, for instance) just sets mrCancel; the modal
  // loop then asks OnCloseQuery and OnClose through CloseModal.
  if (modal_) {
    ModalResult = mrCancel;
    return;
  }
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!canClose) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  // Closing the main form ends the program. Any other form is only hidden, whatever action other
  // than caNone OnClose chose.
  if (this == Application->MainForm())
    Application->Terminate();
  else
    Hide();
}

TControl* TForm::ActiveControl() const {
  HWND focus = GetFocus();
  // When the focus lies outside the form, the focus remembered at deactivation is used instead; a
  // window that no longer exists yields nullptr.
  if (!focus || !IsChild(Handle(), focus)) focus = lastFocus_;
  return focus && IsWindow(focus) ? FindControl(focus) : nullptr;
}

void TForm::SetActiveControl(TControl* control) {
  // Remembered even when the form is inactive, so the next activation focuses it.
  lastFocus_ = control ? control->Handle() : nullptr;
  if (control && GetActiveWindow() == Handle()) control->SetFocus();
}

bool TForm::IsShortCut(TShortCut shortCut) {
  // Menu shortcuts come before action lists. An action that is found but does not execute lets the
  // search continue in later lists.
  if (shortCut == scNone) return false;
  if (menu_ && menu_->Items()->IsShortCut(shortCut)) return true;
  for (TComponent* component : Components())
    if (auto* list = dynamic_cast<TActionList*>(component))
      if (TAction* action = list->FindShortCut(shortCut); action && action->Execute()) return true;
  return false;
}

// The first enabled, visible button in depth-first order that is Default (or Cancel, when
// wantDefault is false) is chosen.
TButton* TForm::FindButton(bool wantDefault) const {
  TButton* found = nullptr;
  ForEachControl(this, [&](TControl* control) {
    auto* button = dynamic_cast<TButton*>(control);
    if (!found && button && (wantDefault ? button->Default() : button->Cancel) && button->Enabled() &&
        IsWindowVisible(button->Handle()))
      found = button;
  });
  return found;
}

// Alt with the underlined letter of a visible, enabled button clicks it, as in a dialog.
bool TForm::IsMnemonic(const MSG& message) {
  if (message.message != WM_SYSKEYDOWN) return false;
  // The key's unshifted character, or 0 for a key without one.
  const char letter = static_cast<char>(MapVirtualKeyA(static_cast<UINT>(message.wParam), MAPVK_VK_TO_CHAR));
  if (!letter) return false;
  TButton* found = nullptr;
  ForEachControl(this, [&](TControl* control) {
    auto* button = dynamic_cast<TButton*>(control);
    if (found || !button || !button->Enabled() || !IsWindowVisible(button->Handle())) return;
    const std::string caption = button->Caption();
    const auto amp = caption.find('&');
    // Only the first '&' of a caption counts, compared without regard to case: a caption "&Save"
    // matches Alt+S.
    if (amp != std::string::npos && amp + 1 < caption.size() &&
        std::toupper(static_cast<unsigned char>(caption[amp + 1])) == std::toupper(static_cast<unsigned char>(letter)))
      found = button;
  });
  if (!found) return false;
  // The window procedure opens the menu bar when Alt is let go without a key in between;
  // it must see this key, or letting Alt go after the click would select the menu.
  DefWindowProcA(message.hwnd, message.message, message.wParam, message.lParam);
  // A repeat is still consumed, so the held key neither clicks again nor reaches the window.
  if (!IsHeldKeyRepeat(message)) found->Click();
  return true;
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages of the form's page control.
bool TForm::IsPageKey(const MSG& message) {
  // Needs Ctrl down and Alt up; GetKeyState is negative while a key is down.
  if (message.wParam != VK_TAB || GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return false;
  TPageControl* pages = nullptr;
  ForEachControl(this, [&](TControl* control) {
    if (!pages) pages = dynamic_cast<TPageControl*>(control);
  });
  if (!pages || pages->PageCount() == 0) return false;
  // With Shift the step is PageCount - 1, one page back modulo the count: with 4 pages on page 0,
  // (0 + 3) % 4 = 3, the last page.
  const int step = GetKeyState(VK_SHIFT) < 0 ? pages->PageCount() - 1 : 1;
  // With no active page, counting starts from page 0.
  const int current = pages->ActivePage() ? pages->ActivePage()->PageIndex() : 0;
  pages->SetActivePage(pages->Pages((current + step) % pages->PageCount()));
  // The focus may have been on the page just hidden.
  if (HWND focus = GetFocus(); !focus || !IsWindowVisible(focus)) pages->SetFocus();
  return true;
}

bool TForm::IsDialogKey(const MSG& message) {
  if (IsMnemonic(message) || IsPageKey(message)) return true;
  // With Alt or Ctrl held, Tab, Enter and Escape are left to the control and the menus.
  if (GetKeyState(VK_MENU) < 0 || GetKeyState(VK_CONTROL) < 0) return false;
  MSG copy = message;
  // The focused control's WM_GETDLGCODE answer tells which of these keys it wants for itself; it
  // is given a copy of the message.
  auto code = SendMessageA(message.hwnd, WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&copy));
  switch (message.wParam) {
    case VK_TAB: {
      if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return false;
      // Shift reverses the tab order, and the key is consumed even when there is no next item.
      if (HWND next = GetNextDlgTabItem(Handle(), GetFocus(), GetKeyState(VK_SHIFT) < 0)) ::SetFocus(next);
      return true;
    }
    case VK_RETURN: {
      if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return false;
      // A focused button takes Enter itself; otherwise the default button does.
      auto* focused = dynamic_cast<TButton*>(FindControl(message.hwnd));
      TButton* button = focused ? focused : FindButton(true);
      if (!button) return false;
      if (!IsHeldKeyRepeat(message)) button->Click();
      return true;
    }
    case VK_ESCAPE: {
      if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return false;
      // Escape clicks the Cancel button, when there is one.
      TButton* button = FindButton(false);
      if (!button) return false;
      if (!IsHeldKeyRepeat(message)) button->Click();
      return true;
    }
  }
  return false;
}

bool TForm::DispatchCommand(unsigned command) {
  // A menu item wins over an action with the same command id.
  if (menu_)
    if (TMenuItem* item = menu_->Items()->FindCommand(command)) {
      item->Click();
      return true;
    }
  for (TComponent* component : Components())
    if (auto* list = dynamic_cast<TActionList*>(component))
      if (TAction* action = list->FindCommand(command)) {
        action->Execute();
        return true;
      }
  return false;
}

std::string TForm::CommandHint(unsigned command) {
  // The main menu is searched first, then the popup menu currently open.
  TMenuItem* item = menu_ ? menu_->Items()->FindCommand(command) : nullptr;
  if (!item && TPopupMenu::Current()) item = TPopupMenu::Current()->Items()->FindCommand(command);
  return item ? LongHint(item->Hint()) : std::string();
}

void TForm::UpdateActions() {
  for (TComponent* component : Components())
    if (auto* list = dynamic_cast<TActionList*>(component)) list->UpdateActions();
}

void TForm::ShowAutoHint(const std::string& hint) {
  bool shown = false;
  // Every status bar with AutoHint gets the hint; the tooltip is used only when there is none.
  ForEachControl(this, [&](TControl* control) {
    if (auto* bar = dynamic_cast<TStatusBar*>(control); bar && bar->AutoHint) {
      bar->ShowHintText(hint);
      shown = true;
    }
  });
  if (!shown) ShowHintTip(hint);
}

// A form without a status bar shows the hint in a tooltip beside the mouse.
void TForm::ShowHintTip(const std::string& hint) {
  TOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  // A tracking tooltip placed at absolute screen coordinates instead of following the area of a
  // tool.
  tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  tool.hwnd = Handle();
  tool.lpszText = const_cast<char*>(hint.c_str());
  if (!hintTip_) {
    // An empty hint with no tooltip yet has nothing to hide, so no window is created.
    if (hint.empty()) return;
    hintTip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0,
                               0, 0, Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(hintTip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }
  if (hint.empty()) {
    SendMessageA(hintTip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    return;
  }
  SendMessageA(hintTip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
  POINT mouse;
  GetCursorPos(&mouse);
  // Placed 12 pixels right of and 20 below the cursor, so that the tip does not sit under the
  // pointer.
  SendMessageA(hintTip_, TTM_TRACKPOSITION, 0, MAKELPARAM(mouse.x + 12, mouse.y + 20));
  SendMessageA(hintTip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The registered find message is not a constant, so it is tested before the switch.
  if (message == TFindDialog::Message()) {
    TFindDialog::Dispatch(lParam);
    return 0;
  }
  switch (message) {
    case WM_CLOSE:
      Close();
      return 0;
    case WM_COMMAND:
      // An lParam of 0 means a menu or accelerator rather than a child control; ids that nothing
      // handles go on to the base handling.
      if (lParam == 0 && DispatchCommand(LOWORD(wParam))) return 0;
      break;
    case WM_INITMENUPOPUP:
      // The menu refreshes a submenu it owns before it opens; any other submenu goes on to the
      // base handling.
      if (menu_ && menu_->RefreshSubMenu(reinterpret_cast<HMENU>(wParam))) return 0;
      break;
    case WM_MENUSELECT: {
      UINT flags = HIWORD(wParam);
      // Flags of 0xFFFF with no menu handle mean the menu closed. Popups and separators carry no
      // command, so the hint is cleared for them.
      bool closed = flags == 0xFFFF && lParam == 0;
      bool command = !closed && !(flags & (MF_POPUP | MF_SEPARATOR));
      Application->SetHint(command ? CommandHint(LOWORD(wParam)) : std::string(), this);
      break;
    }
    case WM_EXITMENULOOP:
      Application->SetHint({}, this);
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        // The focused child is remembered so that reactivation can restore it.
        if (HWND focus = GetFocus(); focus && IsChild(Handle(), focus)) lastFocus_ = focus;
        // The hint belongs to the control under the mouse: a dialog opened by a click (or a
        // form left otherwise) takes the mouse away from it.
        Application->SetHint({}, this);
        ShowAutoHint({});
      } else if (!HIWORD(wParam)) {
        // Without a remembered live window, the first tab stop takes the focus; returning 0 keeps
        // the default handling from giving it to the form itself.
        HWND target = lastFocus_ && IsWindow(lastFocus_) ? lastFocus_ : GetNextDlgTabItem(Handle(), nullptr, FALSE);
        if (target) {
          ::SetFocus(target);
          return 0;
        }
      }
      break;
    case WM_SIZE: {
      // OnResize runs after the base handling of the size change.
      LRESULT result = TControl::WndProc(message, wParam, lParam);
      if (OnResize) OnResize(this);
      return result;
    }
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      // Zero in either field keeps the system's minimum for that direction.
      if (MinTrackSize.cx) limits->ptMinTrackSize.x = MinTrackSize.cx;
      if (MinTrackSize.cy) limits->ptMinTrackSize.y = MinTrackSize.cy;
      return 0;
    }
  }
  return TControl::WndProc(message, wParam, lParam);
}
