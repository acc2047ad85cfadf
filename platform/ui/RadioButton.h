#pragma once
#include "ui/Control.h"

// A radio button; checking one unchecks the other radio buttons of the same parent.
class TRadioButton : public TControl {
 public:
  TRadioButton(TComponent* owner, TControl* parent, const std::string& caption = {});
  bool Checked() const;
  void SetChecked(bool checked);

 protected:
  void CommandNotify(WORD code) override;
};
