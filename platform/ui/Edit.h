#pragma once
#include "ui/Control.h"

// A single-line text box.
class TEdit : public TControl {
 public:
  TEdit(TComponent* owner, TControl* parent, const std::string& text = {});
  TNotifyEvent OnChange;

 protected:
  void CommandNotify(WORD code) override;
};
