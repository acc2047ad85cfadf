#pragma once
#include <functional>
#include <memory>

#include "ui/Control.h"
#include "ui/ShortCut.h"

class TMainMenu;
class TButton;

enum TFormBorderStyle { bsSizeable, bsDialog, bsSingle };
enum TPosition { poDefault, poScreenCenter };
enum TCloseAction { caNone, caHide };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;

// A top-level window built in code: the derived class's constructor creates the
// controls; AfterConstruction then runs OnCreate (Application->CreateForm and
// TForm::Create do both). BeforeDestruction runs OnDestroy while every control still
// exists. An exception of either handler goes to the application's handler.
class TForm : public TControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  struct Deleter {
    void operator()(TForm* form) const;
  };
  template <class T>
  using Ptr = std::unique_ptr<T, Deleter>;
  // Creates a form (a dialog) that its caller shows and frees.
  template <class T>
  static Ptr<T> Create(TComponent* owner) {
    Ptr<T> form(new T(owner));
    form->AfterConstruction();
    return form;
  }
  void AfterConstruction();
  void BeforeDestruction();

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  TPosition Position = poDefault;
  // The smallest outer size the user can drag the window to; zero for no limit.
  SIZE MinTrackSize{0, 0};
  bool KeyPreview = false;
  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* menu);
  void SetClientSize(int width, int height);

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnResize;
  TNotifyEvent OnShow;
  std::function<void(TComponent* sender, TCloseAction& action)> OnClose;
  std::function<void(TComponent* sender, bool& canClose)> OnCloseQuery;

  void Show();
  void Hide();
  // Shows the form with every other window of the program disabled until ModalResult
  // is set (a button's ModalResult, Close) and returns it.
  TModalResult ShowModal();
  void Close();
  TModalResult ModalResult = mrNone;
  bool Modal() const { return modal_; }

  // The focused control of the form (kept while the form is inactive).
  TControl* ActiveControl() const;
  void SetActiveControl(TControl* control);

  // Keyboard and command routing used by the application's message loop.
  bool IsShortCut(TShortCut shortCut);
  bool IsDialogKey(const MSG& message);
  bool DispatchCommand(unsigned command);
  void UpdateActions();
  void ShowAutoHint(const std::string& hint);

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ApplyPosition();
  void CloseModal();
  std::string CommandHint(unsigned command);
  TButton* FindButton(bool wantDefault) const;
  bool IsMnemonic(const MSG& message);
  void ShowHintTip(const std::string& hint);
  bool IsPageKey(const MSG& message);

  TFormBorderStyle borderStyle_ = bsSizeable;
  TMainMenu* menu_ = nullptr;
  bool modal_ = false;
  bool created_ = false;
  bool destroyed_ = false;
  bool shownOnce_ = false;
  HWND lastFocus_ = nullptr;
  HWND hintTip_ = nullptr;
};
