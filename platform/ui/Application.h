#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "rt/Exception.h"
#include "ui/Component.h"

class TForm;

// The application object: the program's title, its forms, the one GUI message loop
// and the handling of exceptions that escape event handlers.
class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  void Initialize() {}
  std::string Title;
  // The title of message boxes: Title, else the program's file name.
  std::string EffectiveTitle() const;

  // Creates a form owned by the application; the first one becomes the main form.
  template <class T>
  void CreateForm(T*& reference) {
    T* form = new T(this);
    form->AfterConstruction();
    reference = form;
    if (!mainForm_) mainForm_ = form;
  }
  TForm* MainForm() const { return mainForm_; }

  // Shows the main form and dispatches messages until the program terminates; then
  // the application's forms are destroyed.
  void Run();
  // Dispatches every waiting message and returns.
  void ProcessMessages();
  // Dispatches one message, or, with none waiting, does the idle work and waits.
  void HandleMessage();
  void Terminate();
  bool Terminated() const { return terminated_; }

  // The hint of the control or menu item under the mouse. OnHint, when set, shows it;
  // otherwise the status bars with automatic hints of the form it came from (the active
  // form when none is named) do.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint, TForm* origin = nullptr);
  TNotifyEvent OnHint;

  // Called from a catch block: hands the current exception to OnException, or shows
  // it in a message box. EAbort is silent.
  using TExceptionEvent = std::function<void(TComponent* sender, const Exception& e)>;
  TExceptionEvent OnException;
  void HandleException(TComponent* sender);
  void ShowException(const Exception& e);

  int MessageBox(const std::string& text, const std::string& caption, UINT flags);
  // The window that owns the application's message boxes: the active form or modeless
  // dialog of the program, else the main form.
  HWND Handle() const;

  // Calls that other threads hand to the main thread (TThread::Synchronize) run from the
  // loop after each message and when it is idle; queueing one posts a message that wakes
  // a waiting loop.
  void WakeMainThread();

  // Modeless dialogs (such as the find dialog) get their keyboard navigation.
  void AddModelessDialog(HWND dialog);
  void RemoveModelessDialog(HWND dialog);

  // Every form that exists, in creation order.
  const std::vector<TForm*>& Forms() const { return forms_; }
  void AddForm(TForm* form) { forms_.push_back(form); }
  void RemoveForm(TForm* form);

 private:
  bool ProcessMessage();
  void Dispatch(MSG& message);
  bool IsKeyCommand(const MSG& message);
  bool IsPreviewedKey(MSG& message);
  void UpdateMouseHint(HWND window);
  void Idle();
  void DestroyForms();

  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  std::string hint_;
  DWORD threadId_;
  std::vector<TForm*> forms_;
  std::vector<HWND> modelessDialogs_;
};

extern TApplication* Application;
