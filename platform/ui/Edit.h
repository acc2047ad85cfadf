/*
 * Declares the edit control, whose changes arrive through CommandNotify and fire OnChange.
 */
#pragma once
#include "ui/Control.h"

// A single-line text box.
class TEdit : public TControl {
 public:
  TEdit(TComponent* owner, TControl* parent, const std::string& text = {});
  TNotifyEvent OnChange;
  void SelectAll();

 protected:
  void CommandNotify(WORD code) override;
};
