#pragma once
#include <windows.h>
#include <commdlg.h>
#undef FindText

#include <string>

#include "ui/Component.h"

class TForm;

// frHideUpDown hides the direction choice (for searches that only go down).
enum TFindOption : unsigned { frDown = 1, frMatchCase = 2, frWholeWord = 4, frHideUpDown = 8 };

// The platform's modeless find dialog. OnFind runs for each "Find Next" with
// FindText and Options set from the dialog.
class TFindDialog : public TComponent {
 public:
  explicit TFindDialog(TComponent* owner);
  ~TFindDialog() override;

  std::string FindText;
  unsigned Options = frDown;
  TNotifyEvent OnFind;

  // Shows the dialog over the given form, or brings it to the front.
  void Execute(TForm* owner);
  void CloseDialog();
  HWND Handle() const { return dialog_; }

  // The message the dialog sends its owner; forms hand it to Dispatch.
  static UINT Message();
  static void Dispatch(LPARAM lParam);

 private:
  FINDREPLACEA request_{};
  char buffer_[256] = {};
  HWND dialog_ = nullptr;
};
