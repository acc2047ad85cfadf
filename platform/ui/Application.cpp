/*
 * Runs the program's single GUI message loop and routes what passes through it. Each message goes
 * through Dispatch, which tracks the mouse hint and gives shortcuts, key preview and modeless
 * dialogs their turn before the window's own procedure. After each message, and when idle, calls
 * queued by other threads run. Exceptions from any of these, and from window procedures, end in
 * HandleException, which hands them to OnException or a message box. Run ends by destroying the
 * components the application owns.
 */
#include "ui/Application.h"

#include <algorithm>
#include <exception>

#include "rt/StandardErrors.h"
#include "rt/Synchronize.h"
#include "ui/Control.h"
#include "ui/Form.h"
#include "ui/Menu.h"
#include "ui/ShortCut.h"

namespace {
TApplication theApplication;
}
TApplication* Application = &theApplication;

// The thread that constructs the static instance is taken as the main thread; the hook lets other
// threads wake its loop.
TApplication::TApplication() : threadId_(GetCurrentThreadId()) {
  ::WakeMainThread = [] { Application->WakeMainThread(); };
}

TApplication::~TApplication() = default;

// Example: "C:\Apps\Notes.exe" gives "Notes"; a name with no slash or dot is used whole.
std::string TApplication::EffectiveTitle() const {
  if (!Title.empty()) return Title;
  char path[MAX_PATH];
  std::string name(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
  name = name.substr(name.find_last_of("\\/") + 1);
  return name.substr(0, name.rfind('.'));
}

void TApplication::Run() {
  if (mainForm_) mainForm_->Show();
  while (!terminated_) HandleMessage();
  DestroyForms();
}

void TApplication::DestroyForms() {
  // Each delete removes the component from this list, so the loop ends; components go newest
  // first, and forms are told before they are deleted.
  while (!Components().empty()) {
    TComponent* component = Components().back();
    if (auto* form = dynamic_cast<TForm*>(component)) form->BeforeDestruction();
    delete component;
  }
  mainForm_ = nullptr;
}

void TApplication::Terminate() {
  terminated_ = true;
  // The posted quit message also wakes a loop blocked in WaitMessage.
  PostQuitMessage(0);
}

void TApplication::ProcessMessages() {
  while (ProcessMessage()) {
  }
}

void TApplication::HandleMessage() {
  if (!ProcessMessage()) {
    Idle();
    // Checked again because the idle work may have terminated the program.
    if (!terminated_) WaitMessage();
  }
}

bool TApplication::ProcessMessage() {
  MSG message;
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
  // WM_QUIT is consumed and counts as a message, so ProcessMessages goes on with whatever remains.
  if (message.message == WM_QUIT) {
    terminated_ = true;
    return true;
  }
  try {
    Dispatch(message);
    CheckSynchronize();
  } catch (...) {
    HandleException(this);
  }
  return true;
}

void TApplication::Dispatch(MSG& message) {
  if (message.message == WM_MOUSEMOVE) UpdateMouseHint(message.hwnd);
  if (message.message == WM_NCMOUSEMOVE) SetHint({}, dynamic_cast<TForm*>(TControl::FromHandle(message.hwnd)));
  if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && IsKeyCommand(message)) return;
  if (message.message == WM_CHAR && IsPreviewedKey(message)) return;
  // A copy is walked because a dialog message can close a dialog and remove it from the list.
  for (HWND dialog : std::vector<HWND>(modelessDialogs_))
    if (IsDialogMessageA(dialog, &message)) return;
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

// Shortcuts of the pop-up menus of the focused control and its parents, then of the
// form's menu and actions, then the form's dialog keys (Tab, Enter, Escape).
bool TApplication::IsKeyCommand(const MSG& message) {
  TControl* control = TControl::FindControl(message.hwnd);
  TForm* form = control ? control->ParentForm() : nullptr;
  if (!form) return false;
  TShortCut shortCut = ShortCutOfKey(static_cast<unsigned>(message.wParam));
  // The innermost control's pop-up menu is asked first, then those of its parents in turn.
  for (TControl* c = control; c; c = c->Parent())
    if (c->PopupMenu && c->PopupMenu->Items()->IsShortCut(shortCut)) return true;
  if (form->IsShortCut(shortCut)) return true;
  return form->IsDialogKey(message);
}

bool TApplication::IsPreviewedKey(MSG& message) {
  TControl* control = TControl::FindControl(message.hwnd);
  TForm* form = control ? control->ParentForm() : nullptr;
  if (!form || !form->KeyPreview || !form->OnKeyPress || control == form) return false;
  char key = static_cast<char>(message.wParam);
  form->OnKeyPress(form, key);
  // A key set to 0 by OnKeyPress swallows the character; a changed key replaces it in the message.
  if (!key) return true;
  message.wParam = static_cast<unsigned char>(key);
  return false;
}

void TApplication::UpdateMouseHint(HWND window) {
  TControl* control = TControl::FindControl(window);
  std::string hint;
  // The nearest control up the parent chain with a hint supplies it; LongHint keeps only the part
  // after '|'.
  for (TControl* c = control; c; c = c->Parent())
    if (!c->Hint.empty()) {
      hint = c->Hint;
      break;
    }
  SetHint(LongHint(hint), control ? control->ParentForm() : nullptr);
}

void TApplication::SetHint(const std::string& hint, TForm* origin) {
  // Repeated mouse moves over the same hint do nothing.
  if (hint == hint_) return;
  hint_ = hint;
  if (OnHint) {
    OnHint(this);
    return;
  }
  TForm* form = origin ? origin : dynamic_cast<TForm*>(TControl::FromHandle(GetActiveWindow()));
  if (!form) form = mainForm_;
  if (form) form->ShowAutoHint(hint_);
}

void TApplication::Idle() {
  try {
    // Copied, since updating actions can create or destroy forms.
    for (TForm* form : std::vector<TForm*>(forms_))
      if (form->Visible()) form->UpdateActions();
    CheckSynchronize();
  } catch (...) {
    HandleException(this);
  }
}

void TApplication::WakeMainThread() { PostThreadMessageA(threadId_, WM_NULL, 0, 0); }

void TApplication::HandleException(TComponent* sender) {
  std::exception_ptr current = std::current_exception();
  if (!current) return;
  auto report = [&](const Exception& e) {
    if (!OnException) {
      ShowException(e);
      return;
    }
    try {
      OnException(sender, e);
    } catch (const std::exception& failure) {
      ShowException(Exception(failure.what()));
    } catch (...) {
      ShowException(Exception("Exception in the application's exception handler"));
    }
  };
  try {
    // Rethrown only to sort the exception by type; EAbort is dropped without a report.
    std::rethrow_exception(current);
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    report(e);
  } catch (const std::exception& e) {
    report(Exception(e.what()));
  } catch (...) {
    report(Exception("Unknown exception"));
  }
}

void TApplication::ShowException(const Exception& e) {
  std::string text = e.Message();
  // "Disk full" becomes "Disk full.", while "Saved." and "Error (3)" stay as they are, since ')'
  // is below '.'.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  MessageBox(text, EffectiveTitle(), MB_OK | MB_ICONSTOP);
}

// A modeless dialog (the find dialog) owns the boxes it causes: when one closes, the
// keyboard goes back to that dialog and not to a control of the form behind it.
HWND TApplication::Handle() const {
  HWND active = GetActiveWindow();
  if (dynamic_cast<TForm*>(TControl::FromHandle(active)) || std::ranges::count(modelessDialogs_, active)) return active;
  return mainForm_ ? mainForm_->Handle() : nullptr;
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
  return ::MessageBoxA(Handle(), text.c_str(), caption.c_str(), flags);
}

void TApplication::AddModelessDialog(HWND dialog) { modelessDialogs_.push_back(dialog); }
void TApplication::RemoveModelessDialog(HWND dialog) { std::erase(modelessDialogs_, dialog); }
void TApplication::RemoveForm(TForm* form) { std::erase(forms_, form); }
