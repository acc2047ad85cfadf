#pragma once
#include "ui/Action.h"
#include "ui/Control.h"
#include "ui/Form.h"

// A push button. Clicking it sets its form's ModalResult (when it has one) and runs
// OnClick, or its action. The default button answers Enter, the cancel button Escape.
class TButton : public TControl {
 public:
  TButton(TComponent* owner, TControl* parent, const std::string& caption = {});

  bool Default() const;
  void SetDefault(bool isDefault);
  bool Cancel = false;
  TModalResult ModalResult = mrNone;
  TAction* Action() const { return link_.Action(); }
  void SetAction(TAction* action) { link_.SetAction(action); }

  void Click() override;

 protected:
  void CommandNotify(WORD code) override;

 private:
  void ActionChanged();
  TActionLink link_{[this] { ActionChanged(); }};
};
