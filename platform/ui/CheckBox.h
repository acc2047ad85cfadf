#pragma once
#include "ui/Control.h"

// A check box; OnClick runs when the user toggles it.
class TCheckBox : public TControl {
 public:
  TCheckBox(TComponent* owner, TControl* parent, const std::string& caption = {});
  bool Checked() const;
  void SetChecked(bool checked);

 protected:
  void CommandNotify(WORD code) override;
};
