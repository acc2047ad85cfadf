/*
 * Binds each system window to the TControl that made it and routes its messages to that object.
 * CreateHandle makes the window; Attach tags it with a window property pointing back at the
 * control and subclasses it with WindowProc, which finds the control through FromHandle and calls
 * its WndProc; Detach undoes both. WndProc hands command, notify and colour messages from child
 * windows to the child's own control, and Realign lays out children by Align and Anchors. Fonts
 * pass down the parent chain unless a control sets its own.
 */
#include "ui/Control.h"

#include <algorithm>

#include "rt/StandardErrors.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Menu.h"

namespace {
// The window property that points from a window to its control.
const char* const kControlProperty = "QuilloryControl";
int nextControlId = 100;  // ids 1 and 2 are IDOK and IDCANCEL

// Shared by every control with no font of its own anywhere up its parent chain.
const TFont& DefaultFont() {
  static const TFont font;
  return font;
}

LPCSTR CursorResource(TCursor cursor) {
  switch (cursor) {
    case crHandPoint: return IDC_HAND;
    case crHourGlass: return IDC_WAIT;
    // Any other cursor falls back to the arrow.
    default: return IDC_ARROW;
  }
}
}  // namespace

const char* ContainerWindowClass() {
  // Registered once, on the first call; the class's procedure is the default one, since Attach
  // subclasses each window anyway.
  static const char* const name = [] {
    WNDCLASSA windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    // The program's "MAINICON" resource, else the system's application icon.
    windowClass.hIcon = LoadIconA(windowClass.hInstance, "MAINICON");
    if (!windowClass.hIcon) windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "QuilloryWindow";
    RegisterClassA(&windowClass);
    return "QuilloryWindow";
  }();
  return name;
}

// Example: "Open|Opens a file" gives "Opens a file"; a hint without '|' is returned whole.
std::string LongHint(const std::string& hint) {
  auto bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

// Only links the control into its parent's child list; the window comes later, from the derived
// class's call to CreateHandle.
TControl::TControl(TComponent* owner, TControl* parent) : TComponent(owner), parent_(parent) {
  if (parent_) parent_->controls_.push_back(this);
}

TControl::~TControl() {
  // Children are only orphaned here; their owners, not their parent, delete them.
  if (parent_) std::erase(parent_->controls_, this);
  for (TControl* child : controls_) child->parent_ = nullptr;
  if (handle_) {
    HWND window = handle_;
    // Detached first, so the messages DestroyWindow sends go to the default procedure and not to
    // this half-destroyed object.
    Detach();
    DestroyWindow(window);
  }
}

void TControl::CreateHandle(const char* className, const std::string& text, DWORD style, DWORD exStyle, int width,
                            int height, HWND ownerWindow) {
  // A child gets its parent's window, the next control id and x of 0; a top-level window gets the
  // owner window, no id and the default position.
  HWND parentWindow = parent_ ? parent_->handle_ : ownerWindow;
  HMENU id = parent_ ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextControlId++)) : nullptr;
  if (parent_) style |= WS_CHILD;
  int x = parent_ ? 0 : CW_USEDEFAULT;
  handle_ = CreateWindowExA(exStyle, className, text.c_str(), style, x, 0, width, height, parentWindow, id,
                            GetModuleHandleA(nullptr), nullptr);
  // On failure the handle stays null and EOSError carries the system error.
  if (!handle_) throw EOSError("Cannot create a window of class " + std::string(className), GetLastError());
  Attach();
}

void TControl::Attach() {
  // The previous procedure is kept so DefaultHandler and Detach can still reach it.
  SetPropA(handle_, kControlProperty, this);
  defaultProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TControl::WindowProc)));
  FontChanged();
}

// Tags another window with this control, so WM_COMMAND and WM_NOTIFY from that window reach this
// control's CommandNotify and Notify.
void TControl::ReflectNotificationsOf(HWND window) { SetPropA(window, kControlProperty, this); }

// The old window goes before the new one is made, and the new one is made at no size and
// sized afterwards: a rich edit made at its full size wraps as if its scroll bar took no
// room, until resized; and under Wine one made while the old one still held a long text,
// or made at its full size, left the process heap so that filling it again took eight
// times as long (a hundred thousand lines: 27 s instead of 3 s), longer with every round.
void TControl::RecreateHandle() {
  const HWND old = handle_;
  char className[64] = {};
  GetClassNameA(old, className, sizeof className);
  RECT bounds;
  GetWindowRect(old, &bounds);
  const HWND parent = GetParent(old);
  // Converts the screen rectangle to the parent's client coordinates.
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&bounds), 2);
  const bool focused = GetFocus() == old;
  const HWND previous = GetWindow(old, GW_HWNDPREV);
  const DWORD exStyle = GetWindowLongA(old, GWL_EXSTYLE), style = GetWindowLongA(old, GWL_STYLE);
  const int id = GetDlgCtrlID(old);
  Detach();
  DestroyWindow(old);
  // The old window's text is not carried over.
  const HWND created = CreateWindowExA(exStyle, className, "", style, bounds.left, bounds.top, 0, 0, parent,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                                       nullptr);
  if (!created) throw EOSError("Cannot create a window of class " + std::string(className), GetLastError());
  // It takes the old one's place in the tab order.
  SetWindowPos(created, previous ? previous : HWND_TOP, bounds.left, bounds.top, bounds.right - bounds.left,
               bounds.bottom - bounds.top, SWP_NOACTIVATE);
  handle_ = created;
  Attach();
  if (focused) ::SetFocus(handle_);
}

void TControl::Detach() {
  RemovePropA(handle_, kControlProperty);
  // With the saved procedure back, the window no longer reaches this object.
  SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defaultProc_));
  handle_ = nullptr;
}

TControl* TControl::FromHandle(HWND window) {
  return window ? static_cast<TControl*>(GetPropA(window, kControlProperty)) : nullptr;
}

// The walk stops at the top-level window: the owner of a common dialog or a message box
// does not take that window's keys.
TControl* TControl::FindControl(HWND window) {
  // Going up only through child windows, a window without the property finds the control of its
  // nearest tagged ancestor.
  for (; window; window = (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : nullptr)
    if (TControl* control = FromHandle(window)) return control;
  return nullptr;
}

TForm* TControl::ParentForm() {
  TControl* control = this;
  while (control->parent_) control = control->parent_;
  // The topmost parent; null when that is not a form.
  return dynamic_cast<TForm*>(control);
}

LRESULT CALLBACK TControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TControl* control = FromHandle(window);
  // A window with no control, such as one already detached, gets default handling.
  if (!control) return DefWindowProcA(window, message, wParam, lParam);
  try {
    return control->WndProc(message, wParam, lParam);
  } catch (...) {
    Application->HandleException(control);
    return 0;
  }
}

LRESULT TControl::DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(defaultProc_, handle_, message, wParam, lParam);
}

LRESULT TControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // A child control's notification goes to that child's CommandNotify; menu and accelerator
      // commands carry no window and fall through to default handling.
      if (TControl* child = FromHandle(reinterpret_cast<HWND>(lParam)); child && child != this) {
        child->CommandNotify(HIWORD(wParam));
        return 0;
      }
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (TControl* child = FromHandle(header->hwndFrom); child && child != this) return child->Notify(header);
      break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // A child that returns no brush keeps the system's colours.
      if (TControl* child = FromHandle(reinterpret_cast<HWND>(lParam)))
        if (HBRUSH brush = child->CtlColor(reinterpret_cast<HDC>(wParam))) return reinterpret_cast<LRESULT>(brush);
      break;
    case WM_CONTEXTMENU:
      if (PopupMenu) {
        ShowPopupMenu(lParam);
        return 0;
      }
      break;
    case WM_SETCURSOR:
      // Only over the client area; crDefault leaves the class cursor.
      if (Cursor != crDefault && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorA(nullptr, CursorResource(Cursor)));
        return TRUE;
      }
      break;
    case WM_CHAR:
      if (OnKeyPress) {
        char key = static_cast<char>(wParam);
        OnKeyPress(this, key);
        // OnKeyPress may set key to 0 to swallow the character, or change it before default
        // handling sees it.
        if (!key) return 0;
        wParam = static_cast<unsigned char>(key);
      }
      break;
    case WM_SIZE: {
      LRESULT result = DefaultHandler(message, wParam, lParam);
      // Children are laid out after the default handling has sized the window.
      Realign();
      return result;
    }
    case WM_NCDESTROY: {
      LRESULT result = DefaultHandler(message, wParam, lParam);
      // The last message a window gets; detaching clears handle_ and the property even when the
      // system destroys the window along with its parent.
      Detach();
      return result;
    }
  }
  return DefaultHandler(message, wParam, lParam);
}

HBRUSH TControl::CtlColor(HDC dc) {
  TColor color = Font().Color();
  // Controls without an explicit font colour keep the system's colours.
  if (color == clDefault) return nullptr;
  SetTextColor(dc, color);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  // A system brush, owned by the system and not deleted here.
  return GetSysColorBrush(COLOR_BTNFACE);
}

void TControl::ShowPopupMenu(LPARAM position) {
  // Signed, since positions left of or above the primary screen are negative.
  POINT point{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
  // -1 means the menu was asked for from the keyboard; it then opens at the control's top-left
  // corner.
  if (position == -1) {
    point = {0, 0};
    ClientToScreen(handle_, &point);
  }
  if (CanFocus() && !Focused()) SetFocus();
  PopupMenu->PopupComponent = this;
  PopupMenu->Popup(point.x, point.y);
}

namespace {
RECT BoundsInParent(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  // Top-level windows keep screen coordinates.
  if (GetWindowLongA(window, GWL_STYLE) & WS_CHILD)
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}
}  // namespace

int TControl::Left() const { return BoundsInParent(handle_).left; }
int TControl::Top() const { return BoundsInParent(handle_).top; }
int TControl::Width() const {
  RECT r = BoundsInParent(handle_);
  return r.right - r.left;
}
int TControl::Height() const {
  RECT r = BoundsInParent(handle_);
  return r.bottom - r.top;
}

int TControl::ClientWidth() const {
  RECT r;
  GetClientRect(handle_, &r);
  // The client rectangle starts at 0, so right is the width.
  return r.right;
}

int TControl::ClientHeight() const {
  RECT r;
  GetClientRect(handle_, &r);
  return r.bottom;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  MoveWindow(handle_, left, top, width, height, TRUE);
  RememberAnchorGaps();
}

void TControl::RememberAnchorGaps() {
  if (!parent_) return;
  // Example: a parent area whose right is 400 and a control at left 300, width 80, give a right
  // gap of 20.
  RECT area = parent_->AlignRect();
  rightGap_ = area.right - (Left() + Width());
  bottomGap_ = area.bottom - (Top() + Height());
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  if (parent_) parent_->Realign();
}

void TControl::SetAnchors(TAnchors anchors) {
  anchors_ = anchors;
  RememberAnchorGaps();
}

RECT TControl::AlignRect() const {
  RECT r;
  GetClientRect(handle_, &r);
  return r;
}

void TControl::Realign() {
  if (!handle_) return;
  RECT area = AlignRect();
  // Negative sizes, from a parent smaller than its fixed strips, are clamped to 0.
  auto place = [](TControl* child, int left, int top, int width, int height) {
    MoveWindow(child->handle_, left, top, std::max(width, 0), std::max(height, 0), TRUE);
  };
  // In child-list order, alTop children stack down from the top and alBottom ones up from the
  // bottom, each keeping its height; hidden ones take no room. Example: in an area 300 high, a
  // 30-high top bar and a 20-high bottom bar leave 30 to 280 for alClient.
  for (TControl* child : controls_) {
    if (!child->handle_ || !child->Visible()) continue;
    if (child->align_ == alTop) {
      int height = child->Height();
      place(child, area.left, area.top, area.right - area.left, height);
      area.top += height;
    } else if (child->align_ == alBottom) {
      int height = child->Height();
      place(child, area.left, area.bottom - height, area.right - area.left, height);
      area.bottom -= height;
    }
  }
  for (TControl* child : controls_) {
    if (!child->handle_) continue;
    if (child->align_ == alClient) {
      place(child, area.left, area.top, area.right - area.left, area.bottom - area.top);
    } else if (child->align_ == alNone && (child->anchors_ & (akRight | akBottom))) {
      // Anchors measure from the whole client area, not what the strips left. Example: right gap
      // 20, left 300, width 80, parent grown to 500: with akLeft too, width becomes 180; with
      // akRight alone, left becomes 400.
      RECT full = AlignRect();
      int left = child->Left(), top = child->Top(), width = child->Width(), height = child->Height();
      if (child->anchors_ & akRight) {
        if (child->anchors_ & akLeft)
          width = full.right - child->rightGap_ - left;
        else
          left = full.right - child->rightGap_ - width;
      }
      if (child->anchors_ & akBottom) {
        if (child->anchors_ & akTop)
          height = full.bottom - child->bottomGap_ - top;
        else
          top = full.bottom - child->bottomGap_ - height;
      }
      place(child, left, top, width, height);
    }
  }
}

// The window's own visible bit, set even while a parent is hidden.
bool TControl::Visible() const { return (GetWindowLongA(handle_, GWL_STYLE) & WS_VISIBLE) != 0; }

void TControl::SetVisible(bool visible) {
  // SW_SHOWNA shows without activating; an aligned control's parent lays out again, since hidden
  // children take no room.
  ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
  if (parent_ && align_ != alNone) parent_->Realign();
}

bool TControl::Enabled() const { return IsWindowEnabled(handle_) != FALSE; }
void TControl::SetEnabled(bool enabled) { EnableWindow(handle_, enabled); }

std::string TControl::Text() const {
  // One byte more for the terminating zero, then cut to the length copied.
  std::string text(GetWindowTextLengthA(handle_) + 1, '\0');
  text.resize(GetWindowTextA(handle_, text.data(), static_cast<int>(text.size())));
  return text;
}

void TControl::SetText(const std::string& text) { SetWindowTextA(handle_, text.c_str()); }

const TFont& TControl::Font() const {
  if (font_) return *font_;
  // The control's own font, else its parent's effective font, else the default.
  return parent_ ? parent_->Font() : DefaultFont();
}

void TControl::SetFont(const TFont& font) {
  font_ = std::make_unique<TFont>(font);
  FontChanged();
}

void TControl::SetFontColor(TColor color) {
  // Copies the effective font, so the control keeps its own font from then on and no longer
  // follows its parent's.
  TFont font = Font();
  font.SetColor(color);
  SetFont(font);
}

void TControl::SetFontStyle(TFontStyles style) {
  TFont font = Font();
  font.SetStyle(style);
  SetFont(font);
}

void TControl::FontChanged() {
  if (handle_) SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), TRUE);
  // Children with their own font keep it; the others, and their children in turn, take the new
  // one.
  for (TControl* child : controls_)
    if (!child->font_) child->FontChanged();
}

int TControl::TextWidth(const std::string& text) const {
  HDC dc = GetDC(handle_);
  HGDIOBJ old = SelectObject(dc, Font().Handle());
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The old font goes back into the device context before the context is released.
  SelectObject(dc, old);
  ReleaseDC(handle_, dc);
  return size.cx;
}

bool TControl::Focused() const { return handle_ && GetFocus() == handle_; }

// The window must be visible, parents included, and enabled.
bool TControl::CanFocus() const { return handle_ && IsWindowVisible(handle_) && IsWindowEnabled(handle_); }

void TControl::SetFocus() { ::SetFocus(handle_); }

void TControl::Click() {
  if (OnClick) OnClick(this);
}
