#pragma once
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/Component.h"
#include "ui/Font.h"

enum TAlign { alNone, alTop, alBottom, alClient };
enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;
enum TCursor { crDefault, crHandPoint, crHourGlass, crArrow };

class TForm;
class TPopupMenu;

// A control with a window of its own. Every window of the library runs through one
// window procedure that finds the control, lets it handle the message and hands any
// exception to the application object: no C++ exception may cross a user32 frame.
// Notifications (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*) are reflected to the child
// control that sent them.
class TControl : public TComponent {
 public:
  TControl(TComponent* owner, TControl* parent);
  ~TControl() override;

  HWND Handle() const { return handle_; }
  TControl* Parent() const { return parent_; }
  TForm* ParentForm();
  const std::vector<TControl*>& Controls() const { return controls_; }

  // The control of a window of the library, or of its nearest ancestor within the same
  // top-level window that has one.
  static TControl* FromHandle(HWND window);
  static TControl* FindControl(HWND window);

  int Left() const;
  int Top() const;
  virtual int Width() const;
  int Height() const;
  virtual void SetBounds(int left, int top, int width, int height);
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  int ClientWidth() const;
  int ClientHeight() const;

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors anchors);

  bool Visible() const;
  virtual void SetVisible(bool visible);
  bool Enabled() const;
  virtual void SetEnabled(bool enabled);
  std::string Text() const;
  virtual void SetText(const std::string& text);
  std::string Caption() const { return Text(); }
  void SetCaption(const std::string& caption) { SetText(caption); }

  // The control's own font, or its parent's when it has none.
  const TFont& Font() const;
  void SetFont(const TFont& font);
  void SetFontColor(TColor color);
  void SetFontStyle(TFontStyles style);

  // The width of a text in the control's font, in pixels.
  int TextWidth(const std::string& text) const;

  bool Focused() const;
  virtual bool CanFocus() const;
  virtual void SetFocus();

  // The text shown in the status bar while the mouse is over the control: the part
  // after "|" when there is one.
  std::string Hint;
  TCursor Cursor = crDefault;
  TPopupMenu* PopupMenu = nullptr;
  TNotifyEvent OnClick;
  TKeyPressEvent OnKeyPress;

  virtual void Click();
  // Lays out the aligned and anchored children inside the client area.
  void Realign();

 protected:
  // Creates the window: a child of the parent's window, or a top-level window owned
  // by ownerWindow at the system's default position.
  void CreateHandle(const char* className, const std::string& text, DWORD style, DWORD exStyle = 0,
                    int width = 0, int height = 0, HWND ownerWindow = nullptr);
  virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam);
  // Replaces the window by an empty one of the same class, style, place, id and tab order,
  // keeping the focus.
  void RecreateHandle();
  // Notifications of a window that belongs to the control without being its own (the
  // arrows beside a number box) reach it as its own do.
  void ReflectNotificationsOf(HWND window);
  virtual void CommandNotify(WORD code) {}
  virtual LRESULT Notify(NMHDR* header) { return 0; }
  // Colours of a child static, button or edit: the font's colour on the parent's face.
  virtual HBRUSH CtlColor(HDC dc);
  // The part of the client area that aligned children share.
  virtual RECT AlignRect() const;
  virtual void FontChanged();
  void ShowPopupMenu(LPARAM position);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Attach();
  void Detach();
  void RememberAnchorGaps();

  HWND handle_ = nullptr;
  WNDPROC defaultProc_ = nullptr;
  TControl* parent_;
  std::vector<TControl*> controls_;
  std::unique_ptr<TFont> font_;
  TAlign align_ = alNone;
  TAnchors anchors_ = akLeft | akTop;
  int rightGap_ = 0;
  int bottomGap_ = 0;
};

// Registers (once) the library's own window class for forms and containers.
const char* ContainerWindowClass();
std::string LongHint(const std::string& hint);
